// The global shortcut table: built from the settings, registered with the shell's shortcut
// service, listed for the interface, and dispatched on each press.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/json/record.hpp"
#include "foundation/shell/shell.hpp"
#include "foundation/support/poisonable.hpp"
#include "src/mac/wm/window_actions.hpp"
#include "src/store/settings.hpp"

namespace lumivane::events {

inline constexpr std::string_view mic_toggled = "mic-toggled";  // muted, a boolean

}  // namespace lumivane::events

namespace lumivane {

// Unregisters every shortcut and registers the table again from a fresh copy of the settings,
// as one task on the main thread (run at once there, else posted and waited for), so two calls
// never interleave; the table is built by the calling thread beforehand, and of two calls the
// settings read last are registered last. A refused row is only listed as not registered;
// nothing is reported.
void register_shortcuts(shell::App& app);

}  // namespace lumivane

namespace lumivane::wm {

// One row as the interface lists it.
struct HotkeyEntry {
  std::string keys;  // "Ctrl+Alt+ArrowLeft"
  std::string label;
  std::string group;  // "Son", "Fenêtres" or "Scénarios"
  bool registered = false;
  friend bool operator==(const HotkeyEntry&, const HotkeyEntry&) = default;
};

// As list_hotkeys answers it: {"keys","label","group","registered"}.
constexpr auto json_record(json::Of<HotkeyEntry>) {
  return json::record(json::field("keys", &HotkeyEntry::keys),
                      json::field("label", &HotkeyEntry::label),
                      json::field("group", &HotkeyEntry::group),
                      json::field("registered", &HotkeyEntry::registered));
}

// What a shortcut does: a window action (window_actions.hpp) or one of these.
struct ToggleMic {
  friend bool operator==(const ToggleMic&, const ToggleMic&) = default;
};
struct RunScenario {
  std::string id;
  friend bool operator==(const RunScenario&, const RunScenario&) = default;
};
using ShortcutAction = std::variant<PlaceZone, WindowAction, HideOtherApps, ToggleMic, RunScenario>;

// A registered row: its action and the id the service reports with each press.
struct ShortcutBinding {
  ShortcutAction action;
  std::uint32_t id = 0;
};

// One row of the table before registration.
struct ShortcutRow {
  std::string keys;
  std::string label;
  std::string group;
  ShortcutAction action;
};

// The table for these settings: the microphone row, the window rows when windows.hotkeys is on,
// then one row per scenario whose hotkey is not blank (kept as stored, spaces included).
std::vector<ShortcutRow> shortcut_rows(const Settings& settings);

// The rows of the last registration, in table order; empty when the list's lock is poisoned.
std::vector<HotkeyEntry> hotkey_list();
// list_hotkeys' answer, [{"keys","label","group","registered"}, …], written once after each
// registration and kept.
std::string hotkeys_text();

// The service's handler: a press of a bound shortcut runs its action on a new detached thread;
// releases and unknown ids do nothing.
void on_shortcut_event(shell::App& app, const shell::ShortcutEvent& event);

// Carries one action out on the focused application, drops its failure, then sends
// "settings-changed" (and "mic-toggled" with the new state after a microphone toggle).
void handle_shortcut(shell::App& app, const ShortcutAction& action);

// The two tables' locks, for tests that poison them.
Poisonable<std::vector<HotkeyEntry>>& hotkey_list_lock();
Poisonable<std::vector<ShortcutBinding>>& shortcut_actions_lock();

}  // namespace lumivane::wm
