// The desktop preferences (dark mode, menu bar, Dock, Finder, screenshots, hot corners): read
// one key per `defaults` run and changed one preference at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "foundation/json/record.hpp"
#include "src/mac/desktop/defaults.hpp"

namespace lumivane::desktop {

// Hot-corner action codes; 1 where a corner is not set.
struct HotCorners {
  std::int64_t tl = 1;
  std::int64_t tr = 1;
  std::int64_t bl = 1;
  std::int64_t br = 1;
  friend bool operator==(const HotCorners&, const HotCorners&) = default;
};

// Every member starts at the value a failed read gives, but the screenshot folder, whose
// default depends on the home folder.
struct AppearanceState {
  bool win11 = false;
  std::int64_t build = 0;
  bool apps_dark = false;
  bool system_dark = false;
  bool auto_dark = false;
  bool show_hidden = false;
  bool show_extensions = false;
  bool dock_autohide = false;
  std::string dock_position = "bottom";
  std::int64_t dock_size = 48;
  bool dock_magnification = false;
  std::int64_t dock_large_size = 64;
  bool dock_recents = true;
  std::string dock_minimize_effect = "genie";
  bool dock_minimize_to_app = false;
  bool dock_hidden_translucent = false;
  bool dock_autohide_fast = false;
  bool menu_bar_autohide = false;
  bool finder_path_bar = false;
  bool finder_status_bar = false;
  bool finder_folders_first = false;
  bool finder_full_path_title = false;
  bool desktop_icons = true;
  std::string screenshot_format = "png";
  bool screenshot_shadow = true;
  std::string screenshot_location;
  HotCorners hot_corners;
  friend bool operator==(const AppearanceState&, const AppearanceState&) = default;
};

// The answer of set_appearance; restartExplorer is always false on a Mac.
struct AppearanceChange {
  AppearanceState appearance;
  bool restart_explorer = false;
};

constexpr auto json_record(json::Of<HotCorners>) {
  return json::record(json::field("tl", &HotCorners::tl), json::field("tr", &HotCorners::tr),
                      json::field("bl", &HotCorners::bl), json::field("br", &HotCorners::br));
}

constexpr auto json_record(json::Of<AppearanceState>) {
  using S = AppearanceState;
  return json::record(
      json::field("win11", &S::win11), json::field("build", &S::build),
      json::field("appsDark", &S::apps_dark), json::field("systemDark", &S::system_dark),
      json::field("autoDark", &S::auto_dark), json::field("showHidden", &S::show_hidden),
      json::field("showExtensions", &S::show_extensions),
      json::field("dockAutohide", &S::dock_autohide),
      json::field("dockPosition", &S::dock_position), json::field("dockSize", &S::dock_size),
      json::field("dockMagnification", &S::dock_magnification),
      json::field("dockLargeSize", &S::dock_large_size),
      json::field("dockRecents", &S::dock_recents),
      json::field("dockMinimizeEffect", &S::dock_minimize_effect),
      json::field("dockMinimizeToApp", &S::dock_minimize_to_app),
      json::field("dockHiddenTranslucent", &S::dock_hidden_translucent),
      json::field("dockAutohideFast", &S::dock_autohide_fast),
      json::field("menuBarAutohide", &S::menu_bar_autohide),
      json::field("finderPathBar", &S::finder_path_bar),
      json::field("finderStatusBar", &S::finder_status_bar),
      json::field("finderFoldersFirst", &S::finder_folders_first),
      json::field("finderFullPathTitle", &S::finder_full_path_title),
      json::field("desktopIcons", &S::desktop_icons),
      json::field("screenshotFormat", &S::screenshot_format),
      json::field("screenshotShadow", &S::screenshot_shadow),
      json::field("screenshotLocation", &S::screenshot_location),
      json::field("hotCorners", &S::hot_corners));
}

constexpr auto json_record(json::Of<AppearanceChange>) {
  return json::record(json::field("appearance", &AppearanceChange::appearance),
                      json::field("restartExplorer", &AppearanceChange::restart_explorer));
}

// The 27 reads, in their fixed order, through `defaults`. Never fails.
AppearanceState read_appearance();
// The same through another reader (tests).
AppearanceState read_appearance(const DefaultsReader& read);

// Switches the system dark mode through System Events.
std::expected<void, std::string> set_dark_mode(bool on);

// How set_appearance waits before reading the state again (tests record it instead).
using Pause = void (*)(std::chrono::milliseconds);
void sleep_for(std::chrono::milliseconds duration);

// Changes the preference `key` names to `value`, restarts what must take it into account, waits
// 250 ms and answers the state read afterwards; or the first failure text.
std::expected<AppearanceChange, std::string> set_appearance(std::string_view key,
                                                            const nlohmann::json& value,
                                                            Pause pause = &sleep_for);

}  // namespace lumivane::desktop
