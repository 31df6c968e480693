// The commands every window's interface starts with.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::app {

// ui_ready, platform_info, show_main_window.
std::span<const commands::Row> builtin_rows();

}  // namespace lumivane::app
