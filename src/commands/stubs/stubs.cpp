/*
 * Registers 30 command names that all share one body answering other_edition_message as a failure.
 * Each row is a task built at compile time, so these calls go through the task path of dispatch
 * like any other.
 */
#include "src/commands/stubs/stubs.hpp"

#include <array>
#include <string>

namespace lumivane::commands {
namespace {

// Reads nothing: whatever arguments come, the answer is the same.
Outcome other_edition_only(const Context&) {
  // The result is always a failure, so the page receives the message as an error.
  return std::unexpected(std::string(other_edition_message));
}

// consteval forces every row to be built at compile time, and the name must be a constant.
consteval Row stub(std::string_view name) { return {name, Kind::task, &other_edition_only}; }

// Names must be unique across the whole table: build_index aborts on a repeated name, even one
// from another source.
constexpr std::array rows{
    stub("clean_temp"),
    stub("clear_clipboard"),
    stub("set_display_enabled"),
    stub("enable_all_displays"),
    stub("get_brightness"),
    stub("set_brightness"),
    stub("set_warmth"),
    stub("list_windows"),
    stub("set_window_opacity"),
    stub("arrange_windows"),
    stub("cascade_windows"),
    stub("save_layout_profile"),
    stub("restore_layout_profile"),
    stub("apply_rules_now"),
    stub("set_taskbar_effect"),
    stub("audio_sessions"),
    stub("set_session_volume"),
    stub("power_plans"),
    stub("set_power_plan"),
    stub("set_power_timer"),
    stub("get_power_timer"),
    stub("preview_saver"),
    stub("set_tray_pinned"),
    stub("flyout_action"),
    stub("start_menu_data"),
    stub("start_menu_toggle"),
    stub("start_menu_launch"),
    stub("start_menu_open"),
    stub("start_menu_search"),
    stub("start_menu_power"),
};
// Adding or removing a name requires updating this count.
static_assert(rows.size() == 30);

}  // namespace

// The span refers to the static array, so it stays valid for the program's lifetime.
std::span<const Row> other_edition_rows() { return rows; }

}  // namespace lumivane::commands
