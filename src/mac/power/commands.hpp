// The commands of keep-awake, power actions, the Trash, the Finder and the Dock, permissions,
// system information and Wi-Fi.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::system {

std::span<const commands::Row> power_rows();

}  // namespace lumivane::system
