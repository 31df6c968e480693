// The desktop commands: get_appearance, set_appearance, list_wallpapers and set_wallpaper.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::desktop {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::desktop
