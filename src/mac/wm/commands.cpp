/*
 * Registers the window-management commands. Snapping to a zone and named window actions aim at the
 * last frontmost application rather than whichever one is frontmost when the command runs.
 * mac_last_app and list_hotkeys are at_once rows that wrap their text in JSON types, and the row
 * table is exposed through command_rows.
 */
#include "src/mac/wm/commands.hpp"

#include "foundation/json/writer.hpp"
#include "src/commands/bind.hpp"
#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/placement.hpp"
#include "src/mac/wm/shortcuts.hpp"

namespace lumivane::wm {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

std::expected<void, std::string> snap_window(const Zone& zone,
                                             std::optional<std::string_view> monitor) {
  // The monitor is optional; without one the snap goes wherever snap_to_zone chooses.
  return snap_to_zone(zone, monitor, TargetMode::last_frontmost);
}

std::expected<void, std::string> window_action(std::string_view action) {
  return window_action_by_name(action, TargetMode::last_frontmost);
}

// Wrapped in json::String so the name is answered as a JSON string.
json::String mac_last_app() { return {last_frontmost_name()}; }

json::Text list_hotkeys() { return {hotkeys_text()}; }

constexpr Row rows[] = {
    Row{"snap_window", Kind::task, bind<&snap_window, "zone", "monitor">},
    Row{"window_action", Kind::task, bind<&window_action, "action">},
    Row{"minimize_others", Kind::task, bind<&hide_other_apps>},
    Row{"mac_last_app", Kind::at_once, bind<&mac_last_app>},
    Row{"list_hotkeys", Kind::at_once, bind<&list_hotkeys>},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::wm
