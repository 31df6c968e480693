// Global shortcuts on X11: the shortcut-string parser and the key grabs on the root window.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shell/shell.hpp"

namespace lumivane::shell::gtk {

enum Modifier : unsigned { mod_control = 1, mod_alt = 2, mod_shift = 4, mod_super = 8 };

struct Shortcut {
  unsigned modifiers = 0;    // Modifier bits
  unsigned long keysym = 0;  // X keysym of the main key
  // Derived from the parsed shortcut alone, so it is the same at registration and at every
  // press and release.
  std::uint32_t id() const {
    return (modifiers << 16) | static_cast<std::uint32_t>(keysym & 0xffff);
  }
};

// "Ctrl+Alt+ArrowLeft": modifiers and one key joined by "+", each token case-insensitive,
// blanks around tokens ignored. Keys: W3C key codes (KeyA, Digit1, ArrowLeft, Enter, Space,
// F1 …) or a single letter or digit.
std::expected<Shortcut, std::string> parse_shortcut(std::string_view text);

// The grabs themselves. Main thread only; events arrive on the main thread.
class ShortcutGrabs {
 public:
  explicit ShortcutGrabs(std::function<void(const ShortcutEvent&)> deliver);
  ShortcutGrabs(const ShortcutGrabs&) = delete;
  ShortcutGrabs& operator=(const ShortcutGrabs&) = delete;

  // Grabs the key on the root window for every lock-modifier variant; fails when another
  // client holds it or it is already registered here.
  std::expected<std::uint32_t, std::string> grab(const Shortcut& shortcut);
  void ungrab_all();

  // Called by the event filter for every key event on the root window.
  void on_key(unsigned keycode, unsigned state, bool pressed);

 private:
  struct Grab {
    Shortcut shortcut;
    unsigned keycode = 0;
    bool down = false;  // drops auto-repeated presses of a key held down
  };
  std::function<void(const ShortcutEvent&)> deliver_;
  std::vector<Grab> grabs_;
};

}  // namespace lumivane::shell::gtk
