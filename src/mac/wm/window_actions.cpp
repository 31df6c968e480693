/*
 * Holds the compile-time table of window actions, the names of the non-zone actions and the key
 * glyphs, and answers each lookup by a linear scan, first match winning. window_action_rows hands
 * out a span over the static rows, so the order of this array is the order of the shortcut list
 * and the menu. action_name and parse_action_name walk the same six pairs in opposite directions.
 * key_glyphs cuts a key string at each "+" and maps every piece through glyph_of.
 */
#include "src/mac/wm/window_actions.hpp"

#include <array>
#include <utility>

namespace lumivane::wm {
namespace {

// Shared by the thirds rows so that touching zones use identical values: center_third starts at
// exactly the value where first_third's width ends, and right_two_thirds starts at third.
constexpr double third = 1.0 / 3.0;
constexpr double two_thirds = 2.0 / 3.0;

using enum MenuSection;

// The menu's runs of spaces line the glyphs up in the menu's proportional font.
constexpr std::array<WindowActionRow, 19> rows{{
    {"left_half", PlaceZone{{0, 0, 0.5, 1}}, "Ctrl+Alt+ArrowLeft", "Moitié gauche", top,
     "Moitié gauche", 7, true},
    {"right_half", PlaceZone{{0.5, 0, 0.5, 1}}, "Ctrl+Alt+ArrowRight", "Moitié droite", top,
     "Moitié droite", 9, true},
    {"top_half", PlaceZone{{0, 0, 1, 0.5}}, "Ctrl+Alt+ArrowUp", "Moitié haute", top, "Moitié haute",
     9, true},
    {"bottom_half", PlaceZone{{0, 0.5, 1, 0.5}}, "Ctrl+Alt+ArrowDown", "Moitié basse", top,
     "Moitié basse", 9, true},
    {"top_left", PlaceZone{{0, 0, 0.5, 0.5}}, "Ctrl+Alt+U", "Quart haut gauche", quarters,
     "Haut gauche", 8, true},
    {"top_right", PlaceZone{{0.5, 0, 0.5, 0.5}}, "Ctrl+Alt+I", "Quart haut droit", quarters,
     "Haut droit", 11, true},
    {"bottom_left", PlaceZone{{0, 0.5, 0.5, 0.5}}, "Ctrl+Alt+J", "Quart bas gauche", quarters,
     "Bas gauche", 10, true},
    {"bottom_right", PlaceZone{{0.5, 0.5, 0.5, 0.5}}, "Ctrl+Alt+K", "Quart bas droit", quarters,
     "Bas droit", 13, true},
    {"first_third", PlaceZone{{0, 0, third, 1}}, "Ctrl+Alt+D", "Premier tiers", thirds,
     "Premier tiers", 8, true},
    {"center_third", PlaceZone{{third, 0, third, 1}}, "Ctrl+Alt+F", "Tiers central", thirds,
     "Tiers central", 9, true},
    {"last_third", PlaceZone{{two_thirds, 0, third, 1}}, "Ctrl+Alt+G", "Dernier tiers", thirds,
     "Dernier tiers", 9, true},
    {"left_two_thirds", PlaceZone{{0, 0, two_thirds, 1}}, "Ctrl+Alt+E", "Deux tiers gauche", thirds,
     "Deux tiers gauche", 2, true},
    {"right_two_thirds", PlaceZone{{third, 0, two_thirds, 1}}, "Ctrl+Alt+R", "Deux tiers droite",
     thirds, "Deux tiers droite", 4, true},
    {"maximize", WindowAction{NamedAction::maximize}, "Ctrl+Alt+Enter", "Agrandir / restaurer",
     actions, "Plein écran", 12, true},
    {"center", WindowAction{NamedAction::center}, "Ctrl+Alt+C", "Centrer", actions, "Centrer", 0,
     false},
    {"topmost", WindowAction{NamedAction::topmost}, "Ctrl+Alt+T", "Toujours au premier plan", none,
     "", 0, false},
    {"next_monitor", WindowAction{NamedAction::next_monitor}, "Ctrl+Alt+N",
     "Envoyer sur l'écran suivant", actions, "Écran suivant", 9, true},
    {"prev_monitor", WindowAction{NamedAction::prev_monitor}, "Ctrl+Alt+B",
     "Envoyer sur l'écran précédent", actions, "Écran précédent", 5, true},
    {"hide_others", HideOtherApps{}, "Ctrl+Alt+M", "Réduire toutes les autres fenêtres", others,
     "Masquer les autres applis", 0, false},
}};

// All six NamedAction values are named here, minimize included, although no row of the table uses
// minimize.
constexpr std::array<std::pair<NamedAction, std::string_view>, 6> action_names{{
    {NamedAction::center, "center"},
    {NamedAction::maximize, "maximize"},
    {NamedAction::minimize, "minimize"},
    {NamedAction::topmost, "topmost"},
    {NamedAction::next_monitor, "next_monitor"},
    {NamedAction::prev_monitor, "prev_monitor"},
}};

// The interface shows shortcuts with the same names and glyphs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> glyphs{{
    {"Ctrl", "⌃"},
    {"Control", "⌃"},
    {"Alt", "⌥"},
    {"Option", "⌥"},
    {"Shift", "⇧"},
    {"Cmd", "⌘"},
    {"Super", "⌘"},
    {"Meta", "⌘"},
    {"ArrowLeft", "←"},
    {"ArrowRight", "→"},
    {"ArrowUp", "↑"},
    {"ArrowDown", "↓"},
    {"Enter", "↩"},
}};

// An unknown key comes back unchanged, "U" stays "U", so letters and digits need no entry; the
// view points into the glyph table or into the caller's text.
std::string_view glyph_of(std::string_view key) {
  for (const auto& [name, glyph] : glyphs) {
    if (name == key) return glyph;
  }
  return key;
}

}  // namespace

// Empty only for a value outside the six listed, since every enumerator has a pair.
std::string_view action_name(NamedAction action) {
  for (const auto& [named, name] : action_names) {
    if (named == action) return name;
  }
  return {};
}

// Exact, case-sensitive match: "Center" gives nothing.
std::optional<NamedAction> parse_action_name(std::string_view name) {
  for (const auto& [action, action_name] : action_names) {
    if (action_name == name) return action;
  }
  return std::nullopt;
}

std::span<const WindowActionRow> window_action_rows() { return rows; }

// Traced on "Ctrl+Alt+ArrowLeft": "Ctrl" gives ⌃, "Alt" gives ⌥, then no "+" is left, substr takes
// the rest, "ArrowLeft" gives ← and the loop stops: "⌃⌥←". An empty string, or an empty piece from
// a trailing "+", adds nothing.
std::string key_glyphs(std::string_view keys) {
  std::string out;
  while (true) {
    const std::size_t plus = keys.find('+');
    out.append(glyph_of(keys.substr(0, plus)));
    if (plus == std::string_view::npos) break;
    keys.remove_prefix(plus + 1);
  }
  return out;
}

}  // namespace lumivane::wm
