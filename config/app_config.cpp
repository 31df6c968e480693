#include "config/app_config.hpp"

#include <array>

namespace lumivane::config {
namespace {

constexpr WindowEntry main_window{
    .label = "main",
    .page = "index.html",
    .title = "Lumivane",
    .width = 1240,
    .height = 800,
    .min_width = 980,
    .min_height = 640,
    .centered = true,
    .visible = false,
    .decorations = false,
    .resizable = true,
    .background = {0x0B, 0x0D, 0x1C, 0xFF},
};

struct Grant {
  std::span<const std::string_view> labels;
  std::span<const std::string_view> operations;
};

// Read-only queries, events, nothing that moves, hides, shows or closes a window.
constexpr std::array<std::string_view, 4> common_labels{"main", "snap-*", "start-*", "tray-*"};
constexpr std::array<std::string_view, 9> common_operations{
    "app.name",          "app.version",       "app.identifier",      "window.is_maximized",
    "window.is_visible", "window.is_focused", "window.scale_factor", "event.listen",
    "event.unlisten"};

// Window control, the native dialogs and the opener, for the main window only.
constexpr std::array<std::string_view, 1> main_labels{"main"};
constexpr std::array<std::string_view, 9> main_operations{
    "window.close",           "window.hide",         "window.minimize", "window.start_dragging",
    "window.toggle_maximize", "window.is_maximized", "dialog.open",     "dialog.save",
    "opener.open_url"};

constexpr std::array<Grant, 2> grants{Grant{common_labels, common_operations},
                                      Grant{main_labels, main_operations}};

constexpr std::array<std::string_view, 4> opener_scope{"mailto:*", "tel:*", "http://*",
                                                       "https://*"};

}  // namespace

std::optional<WindowEntry> window_entry(std::string_view label) {
  if (label == main_window.label) return main_window;
  return std::nullopt;
}

std::string_view content_security_policy() {
  return "default-src 'self'; "
         "img-src 'self' data: asset: http://asset.localhost; "
         "media-src 'self' asset: http://asset.localhost; "
         "style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:";
}

bool pattern_matches(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: the position after the last "*" seen.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool shell_operation_allowed(std::string_view operation, std::string_view label) {
  for (const Grant& grant : grants) {
    bool covers = false;
    for (std::string_view op : grant.operations) covers = covers || op == operation;
    if (!covers) continue;
    for (std::string_view pattern : grant.labels) {
      if (pattern_matches(pattern, label)) return true;
    }
  }
  return false;
}

bool url_in_opener_scope(std::string_view url) {
  for (std::string_view pattern : opener_scope) {
    if (pattern_matches(pattern, url)) return true;
  }
  return false;
}

}  // namespace lumivane::config
