// The menu-bar icon's tooltip and image, following the pending update, and its blinking badge.
#pragma once

#include <optional>
#include <string>

#include "foundation/shell/shell.hpp"

namespace lumivane {

// Sets the icon's tooltip and image from the pending update; shell failures are ignored.
void refresh_tray(shell::App& app);
// The same with the plain image given (none: images are left alone).
void refresh_tray_with(shell::App& app, const std::optional<shell::RgbaImage>& icon);

// "Lumivane", or "Lumivane — mise à jour VERSION disponible" while an update is pending.
std::string tray_tooltip(const std::optional<std::string>& pending_version);

// Paints the orange dot in its white ring over the bottom-right corner, in single precision.
// An image whose pixel buffer is not width × height × 4 bytes is left as it is.
void paint_badge(shell::RgbaImage& image);
shell::RgbaImage badged(const shell::RgbaImage& plain);

// What the blink thread remembers between passes.
struct BlinkState {
  bool badge_shown = false;  // the badged image was the last one this thread set
  bool saw_pending = false;  // an update was pending at the previous pass
};

// One pass of the blink thread: while an update is pending, alternate badged and plain images;
// when none is pending (any more), restore tooltip and image once.
void blink_pass(shell::App& app, BlinkState& state, const std::optional<shell::RgbaImage>& icon);

// The blink thread: a pass every 700 ms, forever.
[[noreturn]] void tray_blink_loop(shell::App& app);

}  // namespace lumivane
