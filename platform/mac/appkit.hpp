// The emulated Mac's AppKit: the shared workspace's applications and the screen list.
//
// AppKit may only be used on the main thread. Every call here first asks the main-thread probe;
// off the main thread it answers nothing (no application, an empty list, false) and records the
// refusal as a fault ("recorded_faults", reason "off_main_thread") that tests check.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mac/machine.hpp"

namespace lumivane::mac::appkit {

// Tells whether the calling thread is the main one. The program and lumivane-invoke install
// the shell handle's probe at start; without one, the process's first thread is the main one.
using MainThreadProbe = std::function<bool()>;
void set_main_thread_probe(MainThreadProbe probe);  // an empty probe restores the default
bool on_main_thread();

// AppKit calls refused in this process because they came off the main thread.
std::int64_t off_main_thread_refusals();

struct RunningApplication {
  pid_t pid = 0;
  std::optional<std::string> localized_name;  // absent: the application has none
  std::string bundle_identifier;
  bool hidden = false;
};

std::optional<RunningApplication> frontmost_application();
std::vector<RunningApplication> running_applications();
// Hides the application (its windows leave the screen; when it was frontmost, the first other
// visible regular application comes to the front). False when it does not run or is refused.
bool hide(const RunningApplication& application);

// AppKit rectangles: origin at the bottom-left corner of the main screen, y growing upward.
using Rect = machine::Rect;

struct Screen {
  std::optional<std::string> localized_name;
  Rect frame;
  Rect visible_frame;  // the frame less the menu bar and the Dock
};

// The main screen (the one with the menu bar) first, then the others in display order.
std::vector<Screen> screens();

}  // namespace lumivane::mac::appkit
