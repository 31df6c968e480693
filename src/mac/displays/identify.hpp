// Identification overlays: a borderless card window on each display (or on one), showing the
// interface's identification card, closed by itself a little later.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shell/shell.hpp"
#include "src/mac/displays/display_list.hpp"

namespace lumivane::displays {

// Every overlay window's label begins with this.
inline constexpr std::string_view overlay_label_prefix = "ident-";

// How long the overlays of one call stay up.
inline constexpr std::chrono::nanoseconds identify_close_delay =
    std::chrono::seconds(3) + std::chrono::nanoseconds(200'000'000);

// The card's window, centred on the display: 0.36 of its height, at most 1.3 times as wide.
struct CardGeometry {
  shell::Position position;
  shell::Size size;
};
CardGeometry card_geometry(const DisplayInfo& display);

// What the card shows of one display, as the page reads it (keys in byte order).
struct OverlayData {
  std::string connector;
  double inches = 0;  // null when not finite
  std::string kind = "identify";
  std::string model;  // brand and model, empty ones left out
  std::string name;   // the alias, else the name
  std::uint32_t number = 0;
  bool primary = false;
  std::uint32_t refresh = 0;
  std::string resolution;  // width × height
};
OverlayData overlay_data(const DisplayInfo& display);

// The script run before the page: the fixed dark theme and the overlay's data, both written
// by the JSON writer, so whatever a name holds stays data.
std::string overlay_script(const DisplayInfo& display);

// The window of one display's card under this label.
shell::WindowConfig overlay_window(const DisplayInfo& display, std::string label);

// Builds one display's overlay under the next label; its label, or nothing when the shell
// refused the window.
std::optional<std::string> open_identify_overlay(shell::App& app, const DisplayInfo& display);

// Sleeps `delay`, then asks the shell to destroy each window in order (a window already gone is
// left alone). Blocks; the command runs it on a thread of its own.
void close_identify_later(shell::App& app, const std::vector<std::string>& labels,
                          std::chrono::nanoseconds delay = identify_close_delay);

// Destroys the overlays still open, opens one on every active display (or on the one whose id is
// `id`) and closes them later. Answers "Aucun écran à identifier" when none opened.
std::expected<void, std::string> identify_displays(shell::App& app, std::optional<std::string> id);

}  // namespace lumivane::displays
