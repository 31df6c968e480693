// What the program and lumivane-invoke do once at start to stand on the emulated Mac.
#pragma once

#include <filesystem>

#include "platform/mac/appkit.hpp"

namespace lumivane::mac {

// "mac-tools" beside the running executable, where the build puts the stand-ins for the macOS
// tools (empty when the executable cannot be located).
const std::filesystem::path& tools_folder();

// Runs the macOS tools' stand-ins in their place: every program is looked for in tools_folder()
// first, and the macOS tools' names (caffeinate, defaults, id, killall, open, osascript, …) only
// there, since Debian's programs of some of these names do something else entirely.
void route_tools();

// Routes the tools (route_tools), installs the shell's main-thread probe for AppKit and rebinds
// the machine's entry for this program to this process's pid (so the frontmost-application
// tracker recognises itself). A state that cannot be written is reported on stderr; the program
// goes on.
void attach(appkit::MainThreadProbe main_thread_probe);

}  // namespace lumivane::mac
