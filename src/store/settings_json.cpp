#include "src/store/settings_json.hpp"

#include "foundation/json/record_read.hpp"

namespace lumivane {

// The member tables, one per record, in declaration order (the written key order). A rule's
// zone is in store/zone.hpp, where the window commands read it too.

constexpr auto json_record(json::Of<General>) {
  return json::record("struct General", json::field("autostart", &General::autostart),
                      json::field("startMinimized", &General::start_minimized),
                      json::field("closeToTray", &General::close_to_tray),
                      json::field("restoreDisplaysOnExit", &General::restore_displays_on_exit),
                      json::field("startupScenario", &General::startup_scenario),
                      json::field("reviewAsked", &General::review_asked),
                      json::field("textSize", &General::text_size),
                      json::field("theme", &General::theme),
                      json::field("trayPinned", &General::tray_pinned));
}

constexpr auto json_record(json::Of<KnownDisplay>) {
  return json::record("struct KnownDisplay", json::field("id", &KnownDisplay::id),
                      json::field("x", &KnownDisplay::x), json::field("y", &KnownDisplay::y),
                      json::field("primary", &KnownDisplay::primary));
}

constexpr auto json_record(json::Of<ScreenSaver>) {
  return json::record("struct ScreenSaver", json::field("displayId", &ScreenSaver::display_id),
                      json::field("enabled", &ScreenSaver::enabled),
                      json::field("delaySeconds", &ScreenSaver::delay_seconds),
                      json::field("mode", &ScreenSaver::mode),
                      json::field("file", &ScreenSaver::file),
                      json::field("clock", &ScreenSaver::clock),
                      json::field("skipFullscreen", &ScreenSaver::skip_fullscreen));
}

constexpr auto json_record(json::Of<DisplaysCfg>) {
  return json::record(
      "struct DisplaysCfg", json::field("disabled", &DisplaysCfg::disabled),
      json::field("warmthEnabled", &DisplaysCfg::warmth_enabled),
      json::field("warmth", &DisplaysCfg::warmth), json::field("aliases", &DisplaysCfg::aliases),
      json::field("known", &DisplaysCfg::known), json::field("savers", &DisplaysCfg::savers));
}

constexpr auto json_record(json::Of<TaskbarCfg>) {
  return json::record("struct TaskbarCfg", json::field("effect", &TaskbarCfg::effect),
                      json::field("color", &TaskbarCfg::color));
}

constexpr auto json_record(json::Of<SavedWindow>) {
  return json::record("struct SavedWindow", json::field("exe", &SavedWindow::exe),
                      json::field("title", &SavedWindow::title),
                      json::field("class", &SavedWindow::class_name),
                      json::field("x", &SavedWindow::x), json::field("y", &SavedWindow::y),
                      json::field("w", &SavedWindow::w), json::field("h", &SavedWindow::h),
                      json::field("state", &SavedWindow::state));
}

constexpr auto json_record(json::Of<LayoutProfile>) {
  return json::record("struct LayoutProfile", json::field("id", &LayoutProfile::id),
                      json::field("name", &LayoutProfile::name),
                      json::field("createdAt", &LayoutProfile::created_at),
                      json::field("launchMissing", &LayoutProfile::launch_missing),
                      json::field("windows", &LayoutProfile::windows));
}

constexpr auto json_record(json::Of<AppRule>) {
  return json::record(
      "struct AppRule", json::field("id", &AppRule::id), json::field("enabled", &AppRule::enabled),
      json::field("exe", &AppRule::exe), json::field("monitor", &AppRule::monitor),
      json::field("zone", &AppRule::zone), json::field("topmost", &AppRule::topmost),
      json::field("opacity", &AppRule::opacity));
}

constexpr auto json_record(json::Of<WindowsCfg>) {
  return json::record("struct WindowsCfg", json::field("hotkeys", &WindowsCfg::hotkeys),
                      json::field("gap", &WindowsCfg::gap),
                      json::field("profiles", &WindowsCfg::profiles),
                      json::field("rules", &WindowsCfg::rules),
                      json::field("titleButtons", &WindowsCfg::title_buttons),
                      json::field("titleButtonsBottom", &WindowsCfg::title_buttons_bottom));
}

constexpr auto json_record(json::Of<PowerCfg>) {
  return json::record("struct PowerCfg", json::field("keepAwake", &PowerCfg::keep_awake));
}

constexpr auto json_record(json::Of<ScenarioActions>) {
  return json::record("struct ScenarioActions",
                      json::field("displaysOff", &ScenarioActions::displays_off),
                      json::field("powerPlan", &ScenarioActions::power_plan),
                      json::field("darkMode", &ScenarioActions::dark_mode),
                      json::field("taskbarEffect", &ScenarioActions::taskbar_effect),
                      json::field("audioOutput", &ScenarioActions::audio_output),
                      json::field("volume", &ScenarioActions::volume),
                      json::field("layoutProfile", &ScenarioActions::layout_profile),
                      json::field("keepAwake", &ScenarioActions::keep_awake),
                      json::field("warmth", &ScenarioActions::warmth),
                      json::field("notifications", &ScenarioActions::notifications));
}

constexpr auto json_record(json::Of<Scenario>) {
  return json::record(
      "struct Scenario", json::field("id", &Scenario::id), json::field("name", &Scenario::name),
      json::field("color", &Scenario::color), json::field("icon", &Scenario::icon),
      json::field("hotkey", &Scenario::hotkey), json::field("schedule", &Scenario::schedule),
      json::field("actions", &Scenario::actions));
}

constexpr auto json_record(json::Of<StartMenuCfg>) {
  return json::record("struct StartMenuCfg", json::field("winKey", &StartMenuCfg::win_key),
                      json::field("align", &StartMenuCfg::align),
                      json::field("pinned", &StartMenuCfg::pinned),
                      json::field("showRecent", &StartMenuCfg::show_recent),
                      json::field("showFolders", &StartMenuCfg::show_folders));
}

constexpr auto json_record(json::Of<Settings>) {
  return json::record(
      "struct Settings", json::field("version", &Settings::version),
      json::field("general", &Settings::general), json::field("displays", &Settings::displays),
      json::field("taskbar", &Settings::taskbar), json::field("windows", &Settings::windows),
      json::field("power", &Settings::power), json::field("scenarios", &Settings::scenarios),
      json::field("startMenu", &Settings::start_menu));
}

std::expected<Settings, std::string> read_settings_text(std::string_view text) {
  return json::read_text<Settings>(text);
}

std::expected<Settings, std::string> read_settings_value(const nlohmann::json& value) {
  return json::read_value<Settings>(value);
}

void serialize_settings(std::string& out, const Settings& settings) { json::append(out, settings); }

void serialize_settings_pretty(std::string& out, const Settings& settings) {
  json::append(out, settings, json::Layout::indented);
}

std::string settings_to_json(const Settings& settings) { return json::to_text(settings); }

}  // namespace lumivane
