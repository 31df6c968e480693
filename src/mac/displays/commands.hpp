// The display commands: the display and monitor lists, identification, the primary display
// and display sleep.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::displays {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::displays
