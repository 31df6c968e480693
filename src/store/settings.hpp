// The persisted settings: the Settings record and its parts, with their defaults.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/store/zone.hpp"

namespace lumivane {

struct General {
  bool autostart = true;
  bool start_minimized = false;
  bool close_to_tray = true;
  bool restore_displays_on_exit = false;
  std::optional<std::string> startup_scenario;
  bool review_asked = false;
  std::string text_size = "normal";
  std::string theme = "auto";
  bool tray_pinned = true;

  bool operator==(const General&) const = default;
};

struct KnownDisplay {
  std::string id;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool primary = false;

  bool operator==(const KnownDisplay&) const = default;
};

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

struct DisplaysCfg {
  std::vector<std::string> disabled;
  bool warmth_enabled = false;
  std::uint32_t warmth = 40;
  // Display identifier to the name the user gave it; ascending byte order of the keys.
  std::map<std::string, std::string> aliases;
  std::vector<KnownDisplay> known;
  std::vector<ScreenSaver> savers;

  bool operator==(const DisplaysCfg&) const = default;
};

struct TaskbarCfg {
  std::string effect = "normal";
  std::string color = "#0B0D1ACC";

  bool operator==(const TaskbarCfg&) const = default;
};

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

struct LayoutProfile {
  std::string id;
  std::string name;
  std::string created_at;
  bool launch_missing = false;
  std::vector<SavedWindow> windows;

  bool operator==(const LayoutProfile&) const = default;
};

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
  std::uint32_t version = 1;
  General general;
  DisplaysCfg displays;
  TaskbarCfg taskbar;
  WindowsCfg windows;
  PowerCfg power;
  std::vector<Scenario> scenarios;
  StartMenuCfg start_menu;

  bool operator==(const Settings&) const = default;
};

}  // namespace lumivane
