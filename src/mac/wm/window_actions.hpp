// The window actions, one row each: what the action does, its keys and the texts of the shortcut
// list and the menu-bar menu. Both are built from this table, so an action is added in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "src/store/zone.hpp"

namespace lumivane::wm {

// The window actions that are not a zone, read from their names once where a command or a menu
// choice comes in.
enum class NamedAction { center, maximize, minimize, topmost, next_monitor, prev_monitor };

// The action's name: "center", "maximize", "minimize", "topmost", "next_monitor", "prev_monitor".
std::string_view action_name(NamedAction action);
// The action of exactly that name; none for any other text.
std::optional<NamedAction> parse_action_name(std::string_view name);

// What a window action does.
struct PlaceZone {
  Zone zone;
  friend bool operator==(const PlaceZone&, const PlaceZone&) = default;
};
struct WindowAction {
  NamedAction action;
  friend bool operator==(const WindowAction&, const WindowAction&) = default;
};
struct HideOtherApps {
  friend bool operator==(const HideOtherApps&, const HideOtherApps&) = default;
};
using WindowOperation = std::variant<PlaceZone, WindowAction, HideOtherApps>;

// Where the menu-bar menu shows a row: not at all, at the top, in the "Quarts" or "Tiers"
// submenu, in the block after the first separator, or in the one after the second.
enum class MenuSection { none, top, quarters, thirds, actions, others };

struct WindowActionRow {
  std::string_view id;  // "left_half", "maximize", …
  WindowOperation operation;
  std::string_view keys;            // as registered: "Ctrl+Alt+ArrowLeft"
  std::string_view shortcut_label;  // in the shortcut list: "Quart haut gauche"
  MenuSection menu_section = MenuSection::none;
  std::string_view menu_label;  // in the menu: "Haut gauche"
  std::size_t menu_spaces = 0;  // plain spaces between the menu label and the glyphs
  bool menu_glyphs = false;     // whether the menu shows the key glyphs after the label
};

// Every window action, in the order of the shortcut list; the menu keeps that order too.
std::span<const WindowActionRow> window_action_rows();

// The keys as a Mac shows them, one glyph per "+"-separated key in the order given, nothing
// between them: ⌃ ⌥ ⇧ ⌘ for the modifiers (with the interface's names for them), arrows and ↩
// for the named keys, any other key as written. "Ctrl+Alt+ArrowLeft" gives "⌃⌥←".
std::string key_glyphs(std::string_view keys);

}  // namespace lumivane::wm
