// The application's commands: quit_app and set_autostart.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::app {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::app
