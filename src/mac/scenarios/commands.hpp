// The scenario command: run_scenario.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::scenarios {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::scenarios
