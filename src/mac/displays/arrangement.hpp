// The commands that change the displays rather than describe them: the primary display, moved
// to the origin in one display configuration, and display sleep.
#pragma once

#include <expected>
#include <string>

namespace lumivane::displays {

// Moves every active display so that the one whose id is `id` lies at (0, 0), for this
// session. Answers "Écran introuvable", "macOS refuse de modifier la disposition des écrans" or
// "Changement d'écran principal refusé par macOS".
std::expected<void, std::string> set_primary_display(const std::string& id);

// Puts every display to sleep with `pmset displaysleepnow`; the runner's text on failure.
std::expected<void, std::string> monitors_off();

}  // namespace lumivane::displays
