// The window commands: snap_window, window_action, minimize_others, mac_last_app, list_hotkeys.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::wm {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::wm
