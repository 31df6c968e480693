/*
 * Tracks the last frontmost application other than this process, and hides the other applications.
 * The tracker loop asks the main thread for the AppKit frontmost application every 500 ms and
 * keeps the pid in a relaxed atomic and the name behind a poisonable lock. The pid and the name
 * are stored one after the other with no lock covering both, so a reader can briefly see the new
 * pid with the previous name.
 */
#include "src/mac/wm/frontmost.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "foundation/runtime/main_thread.hpp"
#include "platform/mac/appkit.hpp"
#include "src/mac/wm/texts.hpp"

namespace lumivane::wm {
namespace appkit = mac::appkit;
namespace {

std::atomic<pid_t> last_pid{0};

}  // namespace

Poisonable<std::string>& last_frontmost_name_lock() {
  static auto* name = new Poisonable<std::string>();  // never destroyed: the tracker outlives main
  return *name;
}

pid_t last_frontmost_pid() { return last_pid.load(std::memory_order_relaxed); }

std::string last_frontmost_name() {
  auto guard = last_frontmost_name_lock().lock();
  // A poisoned lock reads as "", the same as when no application has been seen yet.
  if (guard.poisoned()) return {};
  return *guard;
}

std::optional<FrontmostApp> frontmost_on_main_thread() {
  auto app = appkit::frontmost_application();
  if (!app) return std::nullopt;
  return FrontmostApp{app->pid, app->localized_name.value_or("")};
}

void hide_others_on_main_thread() {
  const auto frontmost = appkit::frontmost_application();
  for (const auto& app : appkit::running_applications()) {
    // With no frontmost application nothing is skipped, so every running application is hidden,
    // this one included.
    if (frontmost && app.pid == frontmost->pid) continue;
    (void)appkit::hide(app);
  }
}

std::expected<void, std::string> hide_other_apps() {
  auto done = query_main_thread([] {
    hide_others_on_main_thread();
    return true;
  });
  // A missing answer from query_main_thread is the only failure; the lambda's true carries no
  // other meaning.
  if (!done) return std::unexpected(std::string(texts::hide_failed));
  return {};
}

void remember_frontmost(const std::optional<FrontmostApp>& answer, pid_t own_pid) {
  // Skipping this process's own pid keeps the previous target while this program's window is in
  // front.
  if (!answer || answer->pid <= 0 || answer->pid == own_pid) return;
  last_pid.store(answer->pid, std::memory_order_relaxed);
  auto guard = last_frontmost_name_lock().lock();
  if (!guard.poisoned()) *guard = answer->name;
}

void track_frontmost_once(pid_t own_pid) {
  auto answer = query_main_thread(frontmost_on_main_thread);
  if (answer) remember_frontmost(*answer, own_pid);
}

void frontmost_tracker() {
  const pid_t own_pid = ::getpid();
  while (true) {
    // Any exception from one pass is printed and the loop goes on, so the tracker thread never
    // ends.
    try {
      track_frontmost_once(own_pid);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "frontmost tracker: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "frontmost tracker failed\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

}  // namespace lumivane::wm
