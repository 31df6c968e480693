// The global shortcut table and its registration from the settings.
#pragma once

#include "platform/shell/shell.hpp"

namespace lumivane {

// Registers every global shortcut again from a fresh copy of the settings. Reports nothing.
void register_shortcuts(shell::App& app);

}  // namespace lumivane
