#include "foundation/runtime/main_thread.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

namespace lumivane {
namespace {

std::atomic<shell::App*> stored_handle{nullptr};
std::atomic<std::chrono::nanoseconds::rep> wait_ns{
    std::chrono::nanoseconds(std::chrono::seconds(3)).count()};

// The one-shot channel: the main thread's side marks it when the work is done or dropped.
struct Channel {
  std::mutex mutex;
  std::condition_variable signal;
  bool closed = false;
  bool answered = false;
};

// Travels with the posted work; closes the channel when the work (and every copy of it) is gone,
// whether it ran or the event loop dropped it.
struct Closer {
  std::shared_ptr<Channel> channel;
  bool answered = false;
  ~Closer() {
    if (!channel) return;
    {
      std::lock_guard lock(channel->mutex);
      channel->closed = true;
      channel->answered = answered;
    }
    channel->signal.notify_all();
  }
};

}  // namespace

shell::App* main_app_handle() { return stored_handle.load(std::memory_order_acquire); }

void store_main_app_handle(shell::App& app) {
  shell::App* empty = nullptr;
  stored_handle.compare_exchange_strong(empty, &app, std::memory_order_acq_rel);
}

std::chrono::nanoseconds main_thread_wait() {
  return std::chrono::nanoseconds(wait_ns.load(std::memory_order_relaxed));
}

void set_main_thread_wait(std::chrono::nanoseconds wait) {
  wait_ns.store(wait.count(), std::memory_order_relaxed);
}

namespace detail {

bool run_on_main_thread(std::function<void()> work, std::chrono::nanoseconds limit) {
  shell::App* app = main_app_handle();
  if (app == nullptr) return false;
  auto guarded = [](const std::function<void()>& query) {
    try {
      query();
      return true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "main-thread query threw: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "main-thread query threw\n");
    }
    return false;
  };
  if (app->is_main_thread()) return guarded(work);

  auto channel = std::make_shared<Channel>();
  auto closer = std::make_shared<Closer>(channel);
  const bool posted =
      app->post([work = std::move(work), closer, guarded] { closer->answered = guarded(work); });
  closer.reset();
  if (!posted) return false;

  std::unique_lock lock(channel->mutex);
  const auto now = std::chrono::steady_clock::now();
  const auto is_closed = [&] { return channel->closed; };
  if (now > std::chrono::steady_clock::time_point::max() - limit) {
    channel->signal.wait(lock, is_closed);  // the deadline would overflow the clock
  } else if (!channel->signal.wait_until(lock, now + limit, is_closed)) {
    return false;
  }
  return channel->answered;
}

}  // namespace detail
}  // namespace lumivane
