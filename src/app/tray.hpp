// The menu-bar icon's tooltip and image, following the pending update.
#pragma once

#include "platform/shell/shell.hpp"

namespace lumivane {

// Sets the icon's tooltip and image from the pending update; shell failures are ignored.
void refresh_tray(shell::App& app);

}  // namespace lumivane
