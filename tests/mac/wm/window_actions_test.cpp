// The table of window actions: the glyphs the menu shows, derived from each row's keys, and the
// named actions read from their names.
#include "src/mac/wm/window_actions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumivane::wm {
namespace {

TEST(WindowActionRows, KeysGiveTheMenusGlyphsForEveryRow) {
  struct Want {
    const char* id;
    const char* glyphs;
  };
  // The menu shows none for "center", "topmost" and "hide_others"; derived all the same.
  const Want want[] = {
      {"left_half", "⌃⌥←"},        {"right_half", "⌃⌥→"},   {"top_half", "⌃⌥↑"},
      {"bottom_half", "⌃⌥↓"},      {"top_left", "⌃⌥U"},     {"top_right", "⌃⌥I"},
      {"bottom_left", "⌃⌥J"},      {"bottom_right", "⌃⌥K"}, {"first_third", "⌃⌥D"},
      {"center_third", "⌃⌥F"},     {"last_third", "⌃⌥G"},   {"left_two_thirds", "⌃⌥E"},
      {"right_two_thirds", "⌃⌥R"}, {"maximize", "⌃⌥↩"},     {"center", "⌃⌥C"},
      {"topmost", "⌃⌥T"},          {"next_monitor", "⌃⌥N"}, {"prev_monitor", "⌃⌥B"},
      {"hide_others", "⌃⌥M"},
  };
  const auto rows = window_action_rows();
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(rows[i].id, want[i].id);
    EXPECT_EQ(key_glyphs(rows[i].keys), want[i].glyphs);
    // A run of spaces with no glyphs after it would trail the menu text.
    if (!rows[i].menu_glyphs) {
      EXPECT_EQ(rows[i].menu_spaces, 0u);
    }
  }
}

TEST(NamedActions, NamesReadBackExactly) {
  using enum NamedAction;
  for (const NamedAction action :
       {center, maximize, minimize, topmost, next_monitor, prev_monitor}) {
    SCOPED_TRACE(std::string(action_name(action)));
    EXPECT_EQ(parse_action_name(action_name(action)), action);
  }
  EXPECT_EQ(action_name(next_monitor), "next_monitor");
  // Each action row's id is its action's name, which the menu's "a:" ids carry.
  for (const auto& row : window_action_rows()) {
    if (const auto* named = std::get_if<WindowAction>(&row.operation)) {
      EXPECT_EQ(action_name(named->action), row.id);
    }
  }
  for (const char* other : {"Center", "center ", "", "left_half", "hide_others"}) {
    EXPECT_EQ(parse_action_name(other), std::nullopt) << other;
  }
}

TEST(KeyGlyphs, OneGlyphPerKeyInTheOrderGiven) {
  struct Case {
    const char* keys;
    const char* glyphs;
  };
  const Case cases[] = {
      {"Ctrl+Alt+Shift+M", "⌃⌥⇧M"},
      {"Shift+Cmd+ArrowDown", "⇧⌘↓"},  // as written, not reordered
      {"Control+Option+ArrowLeft", "⌃⌥←"},
      {"Super+ArrowRight", "⌘→"},
      {"Meta+ArrowUp", "⌘↑"},
      {"Enter", "↩"},
      {"Ctrl+Space", "⌃Space"},  // a key with no glyph stays as written
      {"Ctrl+F12", "⌃F12"},
  };
  for (const auto& c : cases) EXPECT_EQ(key_glyphs(c.keys), c.glyphs) << c.keys;
}

}  // namespace
}  // namespace lumivane::wm
