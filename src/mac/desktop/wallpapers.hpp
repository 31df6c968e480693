// The desktop pictures, one per display of the display list, read and set through System Events.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/record.hpp"
#include "src/mac/displays/display_list.hpp"

namespace lumivane::desktop {

struct Wallpaper {
  std::string monitor_id;
  std::string path;  // "" when System Events reported no picture for this display
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Wallpaper&, const Wallpaper&) = default;
};

constexpr auto json_record(json::Of<Wallpaper>) {
  return json::record(json::field("monitorId", &Wallpaper::monitor_id),
                      json::field("path", &Wallpaper::path), json::field("x", &Wallpaper::x),
                      json::field("y", &Wallpaper::y), json::field("width", &Wallpaper::width),
                      json::field("height", &Wallpaper::height));
}

// System Events' answer cut at every ", ", each piece trimmed, paired by position with the
// displays; a display without a piece gets "", pieces beyond the displays are dropped.
std::vector<Wallpaper> pair_wallpapers(std::string_view pictures,
                                       std::span<const displays::DisplayInfo> displays);

// The text as an AppleScript string literal: backslashes doubled, then quotes escaped, quoted.
std::string applescript_string(std::string_view text);

// The pictures of every display, or the script's failure text.
std::expected<std::vector<Wallpaper>, std::string> read_wallpapers();

// Sets the picture at `path` on the display `monitor_id` names (every desktop when none) and
// answers a fresh list.
std::expected<std::vector<Wallpaper>, std::string> set_wallpaper(
    const std::optional<std::string>& monitor_id, const std::string& path);

}  // namespace lumivane::desktop
