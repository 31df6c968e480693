/*
 * Holds the compiled-in main window entry, the page security policy and the pattern lists behind
 * the shell's grants and the opener. window_has_grant and url_in_opener_scope both reduce to
 * pattern_matches over fixed lists, where "*" matches any run of bytes and every other byte must
 * match exactly.
 */
#include "config/app_config.hpp"

#include <array>
#include <span>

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

// The labels each grant covers. Identification overlays ("ident-*") hold none.
constexpr std::array<std::string_view, 4> common_labels{"main", "snap-*", "start-*", "tray-*"};
// Grant::main covers the one window labelled exactly "main", since this pattern holds no star.
constexpr std::array<std::string_view, 1> main_labels{"main"};

constexpr std::array<std::string_view, 4> opener_scope{"mailto:*", "tel:*", "http://*",
                                                       "https://*"};

}  // namespace

// Only the exact label "main" yields an entry; any other label, however close, gets nothing.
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

bool window_has_grant(Grant grant, std::string_view label) {
  std::span<const std::string_view> labels;
  // A value outside the three cases leaves labels empty, so the loop finds nothing and the answer
  // is false.
  switch (grant) {
    case Grant::common:
      labels = common_labels;
      break;
    case Grant::main:
      labels = main_labels;
      break;
    case Grant::any:
      return true;
  }
  for (std::string_view pattern : labels) {
    if (pattern_matches(pattern, label)) return true;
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
