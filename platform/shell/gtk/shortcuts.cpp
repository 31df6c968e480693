/*
 * Parses shortcut strings such as "Ctrl+Shift+F5" into modifier bits and an X keysym, and makes
 * them global by grabbing their keys on the X root window. parse_shortcut splits the text on "+",
 * trims and lowercases each token, then sorts each token into a modifier or the single key through
 * modifier_of and key_of. ShortcutGrabs::grab turns the keysym into a keycode and grabs it under
 * every Caps Lock and Num Lock combination. A GDK filter installed by the constructor passes
 * root-window key events to on_key, which matches them against grabs_ and calls deliver with press
 * and release events until ungrab_all drops the grabs.
 */
#include "platform/shell/gtk/shortcuts.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lumivane::shell::gtk {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Goes through unsigned char so bytes above 127 are valid tolower arguments; the result is
  // ASCII-lowercased.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips only spaces, tabs, newlines and carriage returns, at both ends.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Expects a lowercased token. It returns one Modifier bit, or 0 for anything else, and 0 tells the
// caller to try the token as a key. Every command/cmd spelling maps to super.
unsigned modifier_of(std::string_view token) {
  if (token == "ctrl" || token == "control") return mod_control;
  if (token == "alt" || token == "option") return mod_alt;
  if (token == "shift") return mod_shift;
  if (token == "super" || token == "command" || token == "cmd" || token == "commandorcontrol" ||
      token == "commandorctrl" || token == "cmdorctrl" || token == "cmdorcontrol") {
    return mod_super;
  }
  return 0;
}

// Searched linearly by key_of, after the letter, digit and function-key forms have been tried.
constexpr std::array<std::pair<std::string_view, unsigned long>, 52> named_keys{{
    {"arrowleft", XK_Left},
    {"arrowright", XK_Right},
    {"arrowup", XK_Up},
    {"arrowdown", XK_Down},
    {"enter", XK_Return},
    {"space", XK_space},
    {"tab", XK_Tab},
    {"escape", XK_Escape},
    {"backspace", XK_BackSpace},
    {"delete", XK_Delete},
    {"insert", XK_Insert},
    {"home", XK_Home},
    {"end", XK_End},
    {"pageup", XK_Page_Up},
    {"pagedown", XK_Page_Down},
    {"minus", XK_minus},
    {"equal", XK_equal},
    {"bracketleft", XK_bracketleft},
    {"bracketright", XK_bracketright},
    {"backslash", XK_backslash},
    {"semicolon", XK_semicolon},
    {"quote", XK_apostrophe},
    {"backquote", XK_grave},
    {"comma", XK_comma},
    {"period", XK_period},
    {"slash", XK_slash},
    {"capslock", XK_Caps_Lock},
    {"printscreen", XK_Print},
    {"scrolllock", XK_Scroll_Lock},
    {"pause", XK_Pause},
    {"numlock", XK_Num_Lock},
    {"numpad0", XK_KP_0},
    {"numpad1", XK_KP_1},
    {"numpad2", XK_KP_2},
    {"numpad3", XK_KP_3},
    {"numpad4", XK_KP_4},
    {"numpad5", XK_KP_5},
    {"numpad6", XK_KP_6},
    {"numpad7", XK_KP_7},
    {"numpad8", XK_KP_8},
    {"numpad9", XK_KP_9},
    {"numpadadd", XK_KP_Add},
    {"numpadsubtract", XK_KP_Subtract},
    {"numpadmultiply", XK_KP_Multiply},
    {"numpaddivide", XK_KP_Divide},
    {"numpaddecimal", XK_KP_Decimal},
    {"numpadenter", XK_KP_Enter},
    {"numpadequal", XK_KP_Equal},
    {"audiovolumeup", 0x1008ff13},
    {"audiovolumedown", 0x1008ff11},
    {"audiovolumemute", 0x1008ff12},
    {"contextmenu", XK_Menu},
}};

std::expected<unsigned long, std::string> key_of(std::string_view token) {
  // The token is already lowercased, so offsets from 'a' give the keysym: "q" and "keyq" both give
  // XK_a + 16, and "digit7" gives XK_0 + 7.
  if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) {
    return XK_a + static_cast<unsigned long>(token[0] - 'a');
  }
  if (token.size() == 1 && std::isdigit(static_cast<unsigned char>(token[0]))) {
    return XK_0 + static_cast<unsigned long>(token[0] - '0');
  }
  if (token.size() == 4 && token.starts_with("key") &&
      std::isalpha(static_cast<unsigned char>(token[3]))) {
    return XK_a + static_cast<unsigned long>(token[3] - 'a');
  }
  if (token.size() == 6 && token.starts_with("digit") &&
      std::isdigit(static_cast<unsigned char>(token[5]))) {
    return XK_0 + static_cast<unsigned long>(token[5] - '0');
  }
  // Function keys "f1" to "f24": "f12" reads 12 and gives XK_F1 + 11. A non-digit, "f0" or "f25"
  // falls through to the named-key table.
  if (token.size() >= 2 && token.size() <= 3 && token[0] == 'f') {
    int number = 0;
    for (char c : token.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        number = 0;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24) return XK_F1 + static_cast<unsigned long>(number - 1);
  }
  for (const auto& [name, keysym] : named_keys) {
    if (name == token) return keysym;
  }
  return std::unexpected("unknown key \"" + std::string(token) + "\"");
}

// Caps Lock and Num Lock must not change whether a shortcut matches.
constexpr std::array<unsigned, 4> lock_variants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Only these bits are compared on a press, so lock keys and any other modifier bits do not affect
// matching.
constexpr unsigned relevant_state = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

// Maps Modifier bits to X masks, with alt as Mod1 and super as Mod4.
unsigned x_modifiers(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & mod_control) mask |= ControlMask;
  if (modifiers & mod_alt) mask |= Mod1Mask;
  if (modifiers & mod_shift) mask |= ShiftMask;
  if (modifiers & mod_super) mask |= Mod4Mask;
  return mask;
}

// Returns null when GDK has no default display or it is not an X11 display; grabbing is then
// unavailable.
Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// Runs for every X event GDK sees. Only key presses and releases reported on the root window,
// where the grabs send them, are consumed; everything else continues to GDK.
GdkFilterReturn key_filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  if (event->xkey.window != event->xkey.root) return GDK_FILTER_CONTINUE;
  try {
    static_cast<ShortcutGrabs*>(data)->on_key(event->xkey.keycode, event->xkey.state,
                                              event->type == KeyPress);
  } catch (...) {
    // A failing handler must not unwind through X and GDK.
  }
  // Removing the event keeps GDK from handling the grabbed key as well.
  return GDK_FILTER_REMOVE;
}

}  // namespace

// Walks "+"-separated tokens. Modifiers are ORed in, so repeats are harmless, and exactly one
// other token must be the key. "ctrl + A" gives control with XK_a; "Ctrl+" fails on the empty last
// token, "Ctrl+A+B" on a second key, and "Ctrl+Shift" on having no key. "+" itself can never be
// the key.
std::expected<Shortcut, std::string> parse_shortcut(std::string_view text) {
  Shortcut shortcut;
  bool have_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string token =
        lower(trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start)));
    if (token.empty())
      return std::unexpected("empty token in shortcut \"" + std::string(text) + "\"");
    if (const unsigned modifier = modifier_of(token)) {
      shortcut.modifiers |= modifier;
    } else {
      if (have_key)
        return std::unexpected("more than one key in shortcut \"" + std::string(text) + "\"");
      auto key = key_of(token);
      if (!key) return std::unexpected(key.error());
      shortcut.keysym = *key;
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return std::unexpected("no key in shortcut \"" + std::string(text) + "\"");
  return shortcut;
}

ShortcutGrabs::ShortcutGrabs(std::function<void(const ShortcutEvent&)> deliver)
    : deliver_(std::move(deliver)) {
  // Without an X11 display nothing is installed, and every later grab fails.
  if (Display* display = x_display()) {
    Bool supported = False;
    // With detectable auto-repeat, a held key sends repeated presses without releases in between,
    // and on_key's down flag drops those repeats. Whether the server supports it is not checked.
    XkbSetDetectableAutoRepeat(display, True, &supported);
    // A null window makes the filter see events for all windows; this is the filter's data, so the
    // object must outlive the filter.
    gdk_window_add_filter(nullptr, key_filter, this);
  }
}

// Returns the shortcut's id. A duplicate id is refused before X is touched.
std::expected<std::uint32_t, std::string> ShortcutGrabs::grab(const Shortcut& shortcut) {
  Display* display = x_display();
  if (!display) return std::unexpected("global shortcuts need an X11 display");
  const std::uint32_t id = shortcut.id();
  for (const Grab& grab : grabs_) {
    if (grab.shortcut.id() == id) return std::unexpected("shortcut already registered");
  }
  const KeyCode keycode = XKeysymToKeycode(display, shortcut.keysym);
  // A keycode of 0 means the current keymap has no key for this keysym.
  if (keycode == 0) return std::unexpected("key not on this keyboard");
  const Window root = DefaultRootWindow(display);
  const unsigned mask = x_modifiers(shortcut.modifiers);
  GdkDisplay* gdk_display = gdk_display_get_default();
  // XGrabKey reports a conflict as an asynchronous X error; XSync forces it to arrive before the
  // trap is popped and read.
  gdk_x11_display_error_trap_push(gdk_display);
  // Four grabs: plain, with Caps Lock, with Num Lock (Mod2), and with both.
  for (unsigned lock : lock_variants) {
    XGrabKey(display, keycode, mask | lock, root, False, GrabModeAsync, GrabModeAsync);
  }
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
    // Another client holds the key: release whatever variants we did get.
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned lock : lock_variants) XUngrabKey(display, keycode, mask | lock, root);
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return std::unexpected("shortcut already taken by another program");
  }
  grabs_.push_back({shortcut, keycode, false});
  return id;
}

// Errors from ungrabbing are ignored, and the list is cleared even without a display.
void ShortcutGrabs::ungrab_all() {
  Display* display = x_display();
  if (display && !grabs_.empty()) {
    const Window root = DefaultRootWindow(display);
    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (const Grab& grab : grabs_) {
      const unsigned mask = x_modifiers(grab.shortcut.modifiers);
      for (unsigned lock : lock_variants) XUngrabKey(display, grab.keycode, mask | lock, root);
    }
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
  }
  grabs_.clear();
}

// The first grab with this keycode, and on a press exactly these modifiers, takes the event; at
// most one event is delivered per key event.
void ShortcutGrabs::on_key(unsigned keycode, unsigned state, bool pressed) {
  for (Grab& grab : grabs_) {
    if (grab.keycode != keycode) continue;
    // A release may come after a modifier was let go: match releases by the key alone.
    if (pressed && (state & relevant_state) != x_modifiers(grab.shortcut.modifiers)) continue;
    if (!pressed && !grab.down) continue;
    if (pressed && grab.down) return;  // auto-repeat of a key held down
    // A press sets down and a release clears it, so a release is delivered only after its press
    // was.
    grab.down = pressed;
    deliver_({grab.shortcut.id(),
              pressed ? ShortcutEvent::State::pressed : ShortcutEvent::State::released});
    return;
  }
}

}  // namespace lumivane::shell::gtk
