// The persisted settings: the Settings record and its parts, with their defaults and JSON tables.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/record.hpp"
#include "src/store/zone.hpp"

namespace lumivane {

// The general options; text_size and theme are free strings whose defaults are "normal" and
// "auto", with no value checked here.
struct General {
  bool autostart = true;
  bool start_minimized = false;
  bool close_to_tray = true;
  bool restore_displays_on_exit = false;
  // An empty optional and an empty string are different values, and both operator== and the JSON
  // keep them apart.
  std::optional<std::string> startup_scenario;
  bool review_asked = false;
  std::string text_size = "normal";
  std::string theme = "auto";
  bool tray_pinned = true;

  bool operator==(const General&) const = default;
};

// One display with a position and a primary flag; the coordinates are signed, so negative values
// are held as they are.
struct KnownDisplay {
  std::string id;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool primary = false;

  bool operator==(const KnownDisplay&) const = default;
};

// One screen saver per display_id entry, on by default, after 300 seconds, in mode "clock".
struct ScreenSaver {
  std::string display_id;
  bool enabled = true;
  std::uint32_t delay_seconds = 300;
  std::string mode = "clock";
  std::optional<std::string> file;
  bool clock = true;
  bool skip_fullscreen = true;

  bool operator==(const ScreenSaver&) const = default;
};

// Display settings; warmth defaults to 40 and is off, and no range is enforced on it here.
struct DisplaysCfg {
  std::vector<std::string> disabled;
  bool warmth_enabled = false;
  std::uint32_t warmth = 40;
  // Display identifier to the name the user gave it; ascending byte order of the keys.
  std::map<std::string, std::string> aliases;
  // Kept in stored order; duplicates are not removed here.
  std::vector<KnownDisplay> known;
  std::vector<ScreenSaver> savers;

  bool operator==(const DisplaysCfg&) const = default;
};

struct TaskbarCfg {
  std::string effect = "normal";
  // Stored and compared as text; nothing here parses it.
  std::string color = "#0B0D1ACC";

  bool operator==(const TaskbarCfg&) const = default;
};

// A recorded window: the texts identify it and x, y, w, h are signed 32-bit values, all 0 by
// default.
struct SavedWindow {
  std::string exe;
  std::string title;
  std::string class_name;  // key "class"
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::string state;

  bool operator==(const SavedWindow&) const = default;
};

// created_at is plain text; the windows keep their stored order.
struct LayoutProfile {
  std::string id;
  std::string name;
  std::string created_at;
  bool launch_missing = false;
  std::vector<SavedWindow> windows;

  bool operator==(const LayoutProfile&) const = default;
};

// A per-application rule; monitor and zone may be absent, and opacity, as 8 bits, spans 0 to 255
// with 255 the default.
struct AppRule {
  std::string id;
  bool enabled = true;
  std::string exe;
  std::optional<std::string> monitor;
  std::optional<Zone> zone;
  bool topmost = false;
  std::uint8_t opacity = 255;

  bool operator==(const AppRule&) const = default;
};

// gap defaults to 8; profiles and rules keep their stored order.
struct WindowsCfg {
  bool hotkeys = true;
  std::uint32_t gap = 8;
  std::vector<LayoutProfile> profiles;
  std::vector<AppRule> rules;
  bool title_buttons = true;
  bool title_buttons_bottom = true;

  bool operator==(const WindowsCfg&) const = default;
};

struct PowerCfg {
  bool keep_awake = false;

  bool operator==(const PowerCfg&) const = default;
};

// Every member absent means the scenario leaves that setting alone.
struct ScenarioActions {
  // Absent leaves the displays alone, while a present but empty list is itself a value.
  std::optional<std::vector<std::string>> displays_off;
  std::optional<std::string> power_plan;
  std::optional<bool> dark_mode;
  std::optional<std::string> taskbar_effect;
  std::optional<std::string> audio_output;
  std::optional<float> volume;  // single precision from reading to writing
  std::optional<std::string> layout_profile;
  std::optional<bool> keep_awake;
  std::optional<std::uint32_t> warmth;
  std::optional<bool> notifications;

  bool operator==(const ScenarioActions&) const = default;
};

// hotkey may be absent; schedule is a list of texts kept in order.
struct Scenario {
  std::string id;
  std::string name;
  std::string color;
  std::string icon;
  std::optional<std::string> hotkey;
  std::vector<std::string> schedule;
  ScenarioActions actions;

  bool operator==(const Scenario&) const = default;
};

struct StartMenuCfg {
  bool win_key = false;
  std::string align = "center";
  std::vector<std::string> pinned;
  bool show_recent = true;
  bool show_folders = true;

  bool operator==(const StartMenuCfg&) const = default;
};

// A default-constructed Settings is the default document.
struct Settings {
  // Stored as written, but try_load_settings_file sets it to 1 after every successful read.
  std::uint32_t version = 1;
  General general;
  DisplaysCfg displays;
  TaskbarCfg taskbar;
  WindowsCfg windows;
  PowerCfg power;
  std::vector<Scenario> scenarios;
  StartMenuCfg start_menu;

  // Compares every part in declaration order, version included, so two documents differing only in
  // version are unequal.
  bool operator==(const Settings&) const = default;
};

// The member tables, one per record, in declaration order (the written key order); a rule's zone
// is described in store/zone.hpp. The readers and writers are in settings_json.hpp.

constexpr auto json_record(json::Of<General>) {
  // Each overload is picked by its json::Of<T> tag; the first argument names the record, and each
  // field pairs a JSON key with a member. The keys are camelCase while the members are snake_case,
  // so renaming a member leaves the file format alone, but changing a key string changes it.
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

// x and y keep their single-letter keys.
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

// known and savers nest the KnownDisplay and ScreenSaver tables; aliases is written as an object
// from the map.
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

// The member class_name is written under the key "class".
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

// zone is written through the zone table, and an absent monitor or zone stays absent.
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

// Ten optional members, one key each; volume goes through as a float.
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

// version is the first key written, before the seven parts.
constexpr auto json_record(json::Of<Settings>) {
  return json::record(
      "struct Settings", json::field("version", &Settings::version),
      json::field("general", &Settings::general), json::field("displays", &Settings::displays),
      json::field("taskbar", &Settings::taskbar), json::field("windows", &Settings::windows),
      json::field("power", &Settings::power), json::field("scenarios", &Settings::scenarios),
      json::field("startMenu", &Settings::start_menu));
}

}  // namespace lumivane
