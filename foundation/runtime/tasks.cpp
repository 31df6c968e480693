#include "foundation/runtime/tasks.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace lumivane::runtime {
namespace {

using namespace std::chrono_literals;

class Pool {
 public:
  Pool(std::string name, std::size_t core, std::size_t ceiling)
      : name_(std::move(name)), core_(core), ceiling_(ceiling) {}

  bool submit(std::move_only_function<void()> work) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(work));
    // Every queued piece of work has a waiting thread to take it, or a new one starts; at the
    // ceiling it waits for a thread to finish its work.
    if (idle_ >= queue_.size() || threads_ >= ceiling_) {
      lock.unlock();
      wake_.notify_one();
      return true;
    }
    try {
      std::thread([this] { serve(); }).detach();
      ++threads_;
      return true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s pool: cannot start a thread: %s\n", name_.c_str(), e.what());
      if (threads_ > 0) return true;  // a running thread will take it in turn
      queue_.pop_back();
      return false;
    }
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      const bool got = wake_.wait_for(lock, 30s, [this] { return !queue_.empty(); });
      --idle_;
      if (!got) {
        if (threads_ > core_) {
          --threads_;
          return;
        }
        continue;
      }
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        work();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s pool: work threw: %s\n", name_.c_str(), e.what());
      } catch (...) {
        std::fprintf(stderr, "%s pool: work threw\n", name_.c_str());
      }
      work = nullptr;  // its captures go before the thread waits again
      lock.lock();
    }
  }

  std::string name_;
  std::size_t core_;
  std::size_t ceiling_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> queue_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
};

std::size_t core_threads() {
  const auto cores = std::thread::hardware_concurrency();
  return cores < 2 ? 2 : cores;
}

// Never destroyed: detached threads may still be serving when static destructors run.
Pool& task_pool() {
  static Pool* pool = new Pool("task", core_threads(), task_thread_ceiling);
  return *pool;
}

// A lane's threads all leave once idle: lanes are few, and most sit unused.
Pool& blocking_lane(std::string_view lane) {
  static std::mutex mutex;
  static auto* lanes = new std::map<std::string, Pool*, std::less<>>();  // never destroyed
  std::lock_guard lock(mutex);
  auto found = lanes->find(lane);
  if (found == lanes->end()) {
    found = lanes
                ->emplace(std::string(lane),
                          new Pool("blocking " + std::string(lane), 0, blocking_thread_ceiling))
                .first;
  }
  return *found->second;
}

}  // namespace

bool spawn_task(std::move_only_function<void()> work) {
  return task_pool().submit(std::move(work));
}

bool spawn_blocking(std::string_view lane, std::move_only_function<void()> work) {
  return blocking_lane(lane).submit(std::move(work));
}

}  // namespace lumivane::runtime
