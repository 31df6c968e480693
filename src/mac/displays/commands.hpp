// The display commands: list_displays and list_monitors.
#pragma once

#include <span>

#include "commands/table.hpp"

namespace lumivane::displays {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::displays
