// The settings commands: get_settings, save_settings, export_settings, import_settings,
// reset_settings.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::store {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::store
