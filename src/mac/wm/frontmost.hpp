// The other applications: hiding all but the frontmost one, and the tracker that remembers the
// last frontmost application other than this program (the target of the interface's window
// commands and of the menu's placement items).
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>

#include "foundation/support/poisonable.hpp"

namespace lumivane::wm {

// One answer of the main thread about the frontmost application.
struct FrontmostApp {
  pid_t pid = 0;
  std::string name;  // localised name; "" when it has none
  friend bool operator==(const FrontmostApp&, const FrontmostApp&) = default;
};

// Main thread only (AppKit): the frontmost application, if any.
std::optional<FrontmostApp> frontmost_on_main_thread();
// Main thread only: hides every running application but the frontmost one (all of them when
// none is frontmost), this program included; refusals are ignored.
void hide_others_on_main_thread();

// Has the main thread hide the other applications, waiting at most 3 s. Fails with "Impossible
// de masquer les autres applis" before the application handle is stored or without an answer in
// time (the hiding may still happen afterwards). Never call it while holding a lock.
std::expected<void, std::string> hide_other_apps();

// The tracker's thread body: every 500 ms (plus the query) asks the main thread for the
// frontmost application and remembers it when it is another process. Never returns.
[[noreturn]] void frontmost_tracker();
// One pass of the tracker, `own_pid` being this process.
void track_frontmost_once(pid_t own_pid);
// What a pass does with an answer: remembers a positive pid other than `own_pid` and its name.
void remember_frontmost(const std::optional<FrontmostApp>& answer, pid_t own_pid);

// The last frontmost application other than this program: 0 and "" until one is seen. The pid
// is read without a lock; the name is "" when its lock is poisoned.
pid_t last_frontmost_pid();
std::string last_frontmost_name();
// The name's lock, for tests that poison it.
Poisonable<std::string>& last_frontmost_name_lock();

}  // namespace lumivane::wm
