// The commands every window's interface starts with, and the settings commands.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::app {

// ui_ready, platform_info, show_main_window.
std::span<const commands::Row> builtin_rows();

// get_settings, save_settings, export_settings, import_settings, reset_settings; their bodies
// are the store's.
std::span<const commands::Row> settings_rows();

}  // namespace lumivane::app
