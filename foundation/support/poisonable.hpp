// A value behind a mutex that remembers when a holder was left by an exception ("poisoned").
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace lumivane {

// The mark is set when an exception unwinds through a guard and never clears; every caller
// decides what a poisoned value means for it. The mutex itself is always released.
template <class T>
class Poisonable {
 public:
  class Guard {
   public:
    explicit Guard(Poisonable& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->poison();
    }

    // Whether an earlier holder failed; the value is still reachable.
    bool poisoned() const { return owner_->poisoned(); }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }
    // For waiting on a condition variable.
    std::unique_lock<std::mutex>& native() { return lock_; }

   private:
    Poisonable* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Poisonable() = default;
  explicit Poisonable(T value) : value_(std::move(value)) {}
  Poisonable(const Poisonable&) = delete;
  Poisonable& operator=(const Poisonable&) = delete;

  Guard lock() { return Guard(*this); }
  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }
  // Marks the value as left behind by a failed holder (also for tests).
  void poison() { poisoned_.store(true, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace lumivane
