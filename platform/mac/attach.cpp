/*
 * Connects this process to the emulated Mac: routes the listed tools to a mac-tools folder beside
 * the executable, installs the main-thread probe, then registers the process id with the machine.
 * An attach failure is written to stderr and the program goes on.
 */
#include "platform/mac/attach.hpp"

#include <unistd.h>

#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/process/spawn.hpp"
#include "platform/mac/machine.hpp"

namespace lumivane::mac {

const std::filesystem::path& tools_folder() {
  // Resolved once and never freed, so the reference stays valid for the whole process; an
  // unreadable link gives an empty path.
  static const auto* folder = [] {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Never a folder relative to the working one.
    if (error) return new std::filesystem::path();
    return new std::filesystem::path(executable.parent_path() / "mac-tools");
  }();
  return *folder;
}

void route_tools() {
  set_program_routing({
      .folder = tools_folder(),
      .only_there = {"caffeinate", "defaults", "id", "ioreg", "killall", "networksetup", "open",
                     "osascript", "pmset", "scutil", "sw_vers"},
  });
}

void attach(appkit::MainThreadProbe main_thread_probe) {
  route_tools();
  appkit::set_main_thread_probe(std::move(main_thread_probe));
  if (auto attached = machine::attach_program(::getpid()); !attached) {
    std::cerr << "emulated Mac: cannot attach this program: " << attached.error() << "\n";
  }
}

}  // namespace lumivane::mac
