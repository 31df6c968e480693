// The shortcut-string parser: modifiers, key names, case and blanks, and what it refuses.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/shell/gtk/shortcuts.hpp"

namespace lumivane::shell::gtk {
namespace {

// Ctrl/Control, Alt/Option and Super/Command/Cmd are aliases, and every CommandOrControl spelling
// yields mod_super alone. Letters map to lowercase keysyms even with Shift, Enter maps to Return,
// KeyA and Digit1 name single keys, and blanks around parts are ignored.
TEST(ShortcutParser, AcceptsModifiersAndKeys) {
  struct Case {
    const char* text;
    unsigned modifiers;
    unsigned long keysym;
  };
  const Case cases[] = {
      {"Ctrl+Alt+ArrowLeft", mod_control | mod_alt, XK_Left},
      {"Ctrl+Alt+Shift+M", mod_control | mod_alt | mod_shift, XK_m},
      {"ctrl+alt+enter", mod_control | mod_alt, XK_Return},
      {"  CONTROL + option + KeyA ", mod_control | mod_alt, XK_a},
      {"Super+Space", mod_super, XK_space},
      {"Command+Digit1", mod_super, XK_1},
      {"CMD+F1", mod_super, XK_F1},
      {"CommandOrControl+F12", mod_super, XK_F12},
      {"CommandOrCtrl+x", mod_super, XK_x},
      {"CmdOrCtrl+ArrowUp", mod_super, XK_Up},
      {"CmdOrControl+ArrowDown", mod_super, XK_Down},
      {"Shift+F24", mod_shift, XK_F24},
      {"A", 0, XK_a},
      {"Alt+Tab", mod_alt, XK_Tab},
      {"Ctrl+Alt+ArrowRight", mod_control | mod_alt, XK_Right},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_shortcut(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
  }
}

TEST(ShortcutParser, RefusesMalformedShortcuts) {
  // Refused cases: empty parts, no key, two keys, an unknown modifier, function keys outside F1 to
  // F24, Key or Digit forms without exactly one character, and trailing characters after a key
  // name.
  for (const char* text : {"", "Ctrl+", "+A", "Ctrl++A", "Ctrl+Alt", "Ctrl+A+B", "Ctrl+Hyper+A",
                           "Ctrl+F25", "Ctrl+F0", "Ctrl+KeyAB", "Ctrl+Digit", "Ctrl+ArrowLeftx"}) {
    EXPECT_FALSE(parse_shortcut(text)) << '"' << text << '"';
  }
}

TEST(ShortcutParser, IdDependsOnTheShortcutOnly) {
  const auto a = parse_shortcut("Ctrl+Alt+ArrowLeft");
  const auto b = parse_shortcut(" alt + CTRL + arrowleft ");
  const auto c = parse_shortcut("Ctrl+Alt+ArrowRight");
  const auto d = parse_shortcut("Ctrl+Alt+Shift+ArrowLeft");
  ASSERT_TRUE(a && b && c && d);
  // Modifier order, case and blanks leave the id unchanged, while a different key or an extra
  // modifier changes it.
  EXPECT_EQ(a->id(), b->id());
  EXPECT_NE(a->id(), c->id());
  EXPECT_NE(a->id(), d->id());
}

}  // namespace
}  // namespace lumivane::shell::gtk
