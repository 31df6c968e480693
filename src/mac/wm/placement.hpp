// Placing the target window: into a zone of a monitor's work area, and the named actions
// (center, maximize, minimize, topmost, next_monitor, prev_monitor).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "src/mac/displays/monitor_list.hpp"
#include "src/mac/wm/target.hpp"
#include "src/mac/wm/window_actions.hpp"
#include "src/store/zone.hpp"

namespace lumivane::wm {

// Moves and resizes the mode's window into the zone of a monitor's work area, spaced by the
// settings' gap. `monitor` names a monitor by its gdiName; none: the one holding the window's
// centre. Answers the French failure text; the four numbers are not range-checked.
std::expected<void, std::string> snap_to_zone(const Zone& zone,
                                              std::optional<std::string_view> monitor,
                                              TargetMode mode);

// Runs the action on the mode's window (its monitor the one holding the window's centre).
std::expected<void, std::string> run_window_action(NamedAction action, TargetMode mode);

// Reads the action's name (parse_action_name), then runs it. The window and its monitor are
// looked up first, so their failures come before an unknown name's "Action inconnue : NAME".
std::expected<void, std::string> window_action_by_name(std::string_view name, TargetMode mode);

// The zone (0, 0, 1, 1) of the monitor's work area with the settings' gap.
std::expected<void, std::string> maximize_with_gap(const WindowRef& window,
                                                   const displays::MonitorInfo& monitor);

}  // namespace lumivane::wm
