// The application configuration compiled into the program: identity, the main window entry,
// the content security policy, the grants of the shell's own operations and the default icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "config/identity.hpp"

namespace lumivane::config {

inline constexpr std::string_view product_name = identity::product;
inline constexpr std::string_view version = identity::version;
inline constexpr std::string_view identifier = identity::identifier;
inline constexpr std::string_view description =
    "Lumivane \u2014 personnalisation de Windows 10 et 11, portable";
inline constexpr std::string_view package_name = "lumivane";

// The one window the configuration describes. Sizes are logical points.
struct WindowEntry {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool centered = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  std::uint8_t background[4] = {0, 0, 0, 255};  // red, green, blue, alpha
};

// The entry for a label, or nothing ("main" is the only one).
std::optional<WindowEntry> window_entry(std::string_view label);

// Value of the Content-Security-Policy header of every HTML page served from the asset set.
std::string_view content_security_policy();

// Whole-label match; "*" stands for any run of characters, every other character for itself.
bool pattern_matches(std::string_view pattern, std::string_view text);

// The grants of the shell's own operations. Each operation names the one it needs in the
// bridge's table (platform/shell/gtk/bridge.cpp); a grant covers the windows whose label
// matches one of its patterns.
enum class Grant {
  common,  // read-only queries and events: nothing that moves, hides, shows or closes a window
  main,    // window control, the native dialogs and the opener
  any,     // every window of the application's pages: what concerns the calling window alone
};

// Whether the window with this label holds the grant.
bool window_has_grant(Grant grant, std::string_view label);

// Whether the opener may open this URL (mail, telephone and web links only).
bool url_in_opener_scope(std::string_view url);

// The 32 × 32 default icon: RGBA rows from the top, made at build time from icons/32x32.png.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};
std::optional<Icon> default_icon();

}  // namespace lumivane::config
