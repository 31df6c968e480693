// The program's command table, as composed by the application: every name and kind, once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "src/app/compose.hpp"
#include "src/commands/table.hpp"

namespace lumivane::app {
namespace {

using commands::Kind;

// Pairs a command name with the kind the table must register it under.
struct Expected {
  std::string_view name;
  Kind kind;
};

// The golden list: a command added, removed or moved to another kind changes this list too.
constexpr Expected golden[] = {
    {"ui_ready", Kind::at_once},
    {"platform_info", Kind::at_once},
    {"show_main_window", Kind::at_once},
    {"get_settings", Kind::at_once},
    {"save_settings", Kind::at_once},
    {"export_settings", Kind::at_once},
    {"import_settings", Kind::task},
    {"reset_settings", Kind::task},
    {"quit_app", Kind::at_once},
    {"set_autostart", Kind::task},
    {"snap_window", Kind::task},
    {"window_action", Kind::task},
    {"minimize_others", Kind::task},
    {"mac_last_app", Kind::at_once},
    {"list_hotkeys", Kind::at_once},
    {"list_displays", Kind::task},
    {"list_monitors", Kind::task},
    {"audio_state", Kind::task},
    {"set_default_audio", Kind::task},
    {"set_audio_volume", Kind::task},
    {"set_audio_mute", Kind::task},
    {"toggle_mic", Kind::task},
    {"set_keep_awake", Kind::task},
    {"power_action", Kind::task},
    {"empty_recycle_bin", Kind::task},
    {"restart_explorer", Kind::task},
    {"restart_dock", Kind::task},
    {"mac_accessibility", Kind::at_once},
    {"mac_open_settings", Kind::at_once},
    {"system_info", Kind::task},
    {"list_radios", Kind::task},
    {"set_radio", Kind::task},
    {"get_appearance", Kind::task},
    {"set_appearance", Kind::task},
    {"list_wallpapers", Kind::task},
    {"set_wallpaper", Kind::task},
    {"run_scenario", Kind::task},
    {"identify_displays", Kind::task},
    {"set_primary_display", Kind::task},
    {"monitors_off", Kind::task},
    {"pending_update", Kind::at_once},
    {"check_update", Kind::network},
    {"install_update", Kind::network},
    {"send_review", Kind::network},
    {"send_suggestion", Kind::network},
    // The Windows edition's commands, each answering its fixed message.
    {"clean_temp", Kind::task},
    {"clear_clipboard", Kind::task},
    {"set_display_enabled", Kind::task},
    {"enable_all_displays", Kind::task},
    {"get_brightness", Kind::task},
    {"set_brightness", Kind::task},
    {"set_warmth", Kind::task},
    {"list_windows", Kind::task},
    {"set_window_opacity", Kind::task},
    {"arrange_windows", Kind::task},
    {"cascade_windows", Kind::task},
    {"save_layout_profile", Kind::task},
    {"restore_layout_profile", Kind::task},
    {"apply_rules_now", Kind::task},
    {"set_taskbar_effect", Kind::task},
    {"audio_sessions", Kind::task},
    {"set_session_volume", Kind::task},
    {"power_plans", Kind::task},
    {"set_power_plan", Kind::task},
    {"set_power_timer", Kind::task},
    {"get_power_timer", Kind::task},
    {"preview_saver", Kind::task},
    {"set_tray_pinned", Kind::task},
    {"flyout_action", Kind::task},
    {"start_menu_data", Kind::task},
    {"start_menu_toggle", Kind::task},
    {"start_menu_launch", Kind::task},
    {"start_menu_open", Kind::task},
    {"start_menu_search", Kind::task},
    {"start_menu_power", Kind::task},
};

// Turns a Kind into text so that rows compare as "name kind" strings in a set. "?" is returned
// only for a value outside the three enumerators.
const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::at_once:
      return "at_once";
    case Kind::task:
      return "task";
    case Kind::network:
      return "network";
  }
  return "?";
}

// Comparing the two sets catches a name that is missing, extra or registered under another kind. A
// duplicate collapses into one set entry, so the size check below catches it.
TEST(CommandList, EveryRegisteredCommandIsTheGoldenListExactly) {
  std::set<std::string> registered;
  for (const commands::Row* row : commands::all_rows()) {
    registered.insert(std::string(row->name) + " " + kind_name(row->kind));
  }
  std::set<std::string> expected;
  for (const auto& command : golden) {
    expected.insert(std::string(command.name) + " " + kind_name(command.kind));
  }
  EXPECT_EQ(registered, expected);
  // This check holds only while golden itself lists each name once.
  EXPECT_EQ(commands::all_rows().size(), std::size(golden)) << "a name registered twice";
}

// Running compose_application again after the table exists must leave the rows as they were: the
// same start address and the same count. So a second install neither appends rows nor replaces
// them.
TEST(CommandList, InstallingAgainChangesNothing) {
  const auto before = commands::all_rows();
  compose_application();
  EXPECT_EQ(commands::all_rows().data(), before.data());
  EXPECT_EQ(commands::all_rows().size(), before.size());
}

}  // namespace
}  // namespace lumivane::app
