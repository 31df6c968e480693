// The commands of keep-awake, power actions, the Trash, the Finder and the Dock, permissions,
// system information and Wi-Fi.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::power {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::power
