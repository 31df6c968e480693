// What the program and lumivane-invoke do once at start to stand on the emulated Mac.
#pragma once

#include "platform/mac/appkit.hpp"

namespace lumivane::mac {

// Installs the shell's main-thread probe for AppKit and rebinds the machine's entry for this
// program to this process's pid (so the frontmost-application tracker recognises itself).
// A state that cannot be written is reported on stderr; the program goes on.
void attach(appkit::MainThreadProbe main_thread_probe);

}  // namespace lumivane::mac
