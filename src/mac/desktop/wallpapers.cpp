/*
 * Reads and sets desktop pictures through System Events scripts and pairs each picture with a
 * display from enumerate_displays by position. read_wallpapers runs one script for every desktop's
 * picture and hands its comma-separated output to pair_wallpapers; set_wallpaper checks the file,
 * quotes it for AppleScript, targets one desktop or all, then answers a fresh read_wallpapers.
 */
#include "src/mac/desktop/wallpapers.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

#include "foundation/support/utf8.hpp"
#include "src/mac/desktop/texts.hpp"
#include "src/mac/power/script.hpp"

namespace lumivane::desktop {
namespace {

constexpr std::string_view get_pictures =
    "tell application \"System Events\" to get picture of every desktop";

// Saturates: a width above INT32_MAX becomes INT32_MAX rather than wrapping negative.
std::int32_t to_i32(std::uint32_t value) {
  return static_cast<std::int32_t>(
      std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<Wallpaper> pair_wallpapers(std::string_view pictures,
                                       std::span<const displays::DisplayInfo> displays) {
  std::vector<std::string_view> pieces;
  // Splits on ", " only; at npos, cut - from is a huge count that substr cuts to the rest, and the
  // loop ends after that last piece. Example: "/a.jpg, /b.jpg" gives two pieces; an empty text
  // gives one empty piece.
  for (std::size_t from = 0;;) {
    const std::size_t cut = pictures.find(", ", from);
    pieces.push_back(trim_white_space(pictures.substr(from, cut - from)));
    if (cut == std::string_view::npos) break;
    from = cut + 2;
  }
  std::vector<Wallpaper> wallpapers;
  wallpapers.reserve(displays.size());
  // One wallpaper per display, in display order; a display beyond the pieces gets an empty path,
  // and extra pieces are dropped.
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const auto& display = displays[i];
    wallpapers.push_back({.monitor_id = display.id,
                          .path = i < pieces.size() ? std::string(pieces[i]) : std::string(),
                          .x = display.x,
                          .y = display.y,
                          .width = to_i32(display.width),
                          .height = to_i32(display.height)});
  }
  return wallpapers;
}

std::string applescript_string(std::string_view text) {
  std::string escaped;
  // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
  // doubled again: a"b\c becomes "a\"b\\c".
  for (char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  std::string quoted = "\"";
  for (char c : escaped) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted += '"';
}

std::expected<std::vector<Wallpaper>, std::string> read_wallpapers() {
  auto pictures = power::run_script(get_pictures);
  if (!pictures) return std::unexpected(std::move(pictures.error()));
  const auto displays = displays::enumerate_displays();
  return pair_wallpapers(*pictures, displays);
}

std::expected<std::vector<Wallpaper>, std::string> set_wallpaper(
    const std::optional<std::string>& monitor_id, const std::string& path) {
  std::error_code error;
  // A NUL would pass the file check on the prefix alone.
  if (path.contains('\0') || !std::filesystem::is_regular_file(path, error)) {
    return std::unexpected(std::string(texts::image_not_found));
  }
  const std::string picture = applescript_string(path);
  std::string script = "tell application \"System Events\" to tell ";
  if (monitor_id) {
    const auto displays = displays::enumerate_displays();
    const auto found = std::ranges::find(displays, *monitor_id, &displays::DisplayInfo::id);
    if (found == displays.end()) return std::unexpected(std::string(texts::screen_not_found));
    // AppleScript desktops count from 1, so the display at index 0 is desktop 1.
    script += "desktop " + std::to_string(found - displays.begin() + 1);
  } else {
    script += "every desktop";
  }
  script += " to set picture to " + picture;
  if (auto set = power::run_script(script); !set) return std::unexpected(std::move(set.error()));
  return read_wallpapers();
}

}  // namespace lumivane::desktop
