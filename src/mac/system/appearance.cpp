/*
 * Reads and changes the Mac's appearance preferences through the `defaults` and `killall` programs
 * and AppleScript, and offers both as commands. read_appearance asks a DefaultsReader for each key
 * and keeps the AppearanceState default wherever a read fails; defaults_bool, defaults_number and
 * truncate_to_i64 turn the output into fields. set_appearance finds the key's row in the settings
 * table, checks the JSON value with judge, applies it with make_change, kills the process the
 * change names, waits through the Pause and answers a fresh read. The Rule of a row picks how
 * judge checks the value and its Change picks which writes make_change runs.
 */
#include "src/mac/system/appearance.hpp"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/process/runner.hpp"
#include "foundation/support/home.hpp"
#include "foundation/support/utf8.hpp"
#include "src/commands/bind.hpp"
#include "src/mac/system/desktop_texts.hpp"

namespace lumivane::system {
namespace {

// Preference domains as `defaults` takes them; the dock domain also holds the hot-corner keys.
constexpr std::string_view global_domain = "NSGlobalDomain";
constexpr std::string_view dock_domain = "com.apple.dock";
constexpr std::string_view finder_domain = "com.apple.finder";
constexpr std::string_view capture_domain = "com.apple.screencapture";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional fraction and exponent, the whole text.
bool is_decimal(std::string_view text) {
  // No sign is accepted here; defaults_number strips one before calling. Examples: "12.5e-3" and
  // "5." pass, "1e" and "1e+" fail, and "0x10" fails although strtod would read it.
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - from;
  };
  std::size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  // A lone "." or empty text has no digit on either side of the point and is rejected, while ".5"
  // counts one digit and passes.
  if (count == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The "C" locale, so that a French locale set by the shell never reads "36.7" as 36.
locale_t c_locale() {
  // Created on first use (function-local static initialization is thread-safe) and kept for the
  // life of the process.
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// A failed run leaves the matching read_appearance field at its default value.
std::expected<std::string, std::string> defaults_read(std::string_view domain,
                                                      std::string_view key) {
  return run_program("defaults", {"read", std::string(domain), std::string(key)});
}

// `flag` is the defaults type flag ("-bool", "-int", "-float" or "-string"), paired with `value`
// as make_change passes them.
std::expected<void, std::string> defaults_write(std::string_view domain, std::string_view key,
                                                std::string_view flag, std::string value) {
  auto run = run_program(
      "defaults", {"write", std::string(domain), std::string(key), std::string(flag), value});
  if (!run) return std::unexpected(std::move(run.error()));
  return {};
}

// The outcome is discarded, so deleting a key that is absent is no failure for the caller.
void dock_defaults_delete(std::string_view key) {
  (void)run_program("defaults", {"delete", std::string(dock_domain), std::string(key)});
}

// The outcome is discarded, so a process that is not running is no failure either.
void kill_process(std::string_view name) { (void)run_program("killall", {std::string(name)}); }

std::string_view bool_word(bool value) { return value ? "true" : "false"; }

}  // namespace

// Exact comparison with no trimming; "0", "no", empty text and anything else read as false.
bool defaults_bool(std::string_view output) {
  return equals_ignoring_ascii_case(output, "true") || equals_ignoring_ascii_case(output, "yes") ||
         output == "1";
}

// The sign is stripped only for the check, and the whole output then goes to strtod_l: "-36.7"
// checks "36.7" and yields -36.7. The words "inf", "infinity" and "nan" are let through and give
// an infinity or NaN, which callers must handle.
std::optional<double> defaults_number(std::string_view output) {
  std::string_view body = output;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  const bool word = equals_ignoring_ascii_case(body, "inf") ||
                    equals_ignoring_ascii_case(body, "infinity") ||
                    equals_ignoring_ascii_case(body, "nan");
  if (!word && !is_decimal(body)) return std::nullopt;
  // Copied because strtod_l needs a NUL-terminated string, which a string_view need not be.
  const std::string text(output);
  return ::strtod_l(text.c_str(), nullptr, c_locale());
}

// Truncates toward zero and saturates: 36.7 gives 36 and -1.9 gives -1, 2^63 and above give
// INT64_MAX, -2^63 and below give INT64_MIN, NaN gives 0. The range checks come before the cast
// because casting an out-of-range double is undefined behavior.
std::int64_t truncate_to_i64(double number) {
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (std::isnan(number)) return 0;
  if (number >= limit) return std::numeric_limits<std::int64_t>::max();
  if (number <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

// The reader is a parameter so another source can stand in; read_appearance() passes
// defaults_read.
AppearanceState read_appearance(const DefaultsReader& read) {
  AppearanceState state;
  // Each helper writes its field only when the read succeeds, so a missing key keeps the
  // AppearanceState default.
  const auto read_bool = [&](std::string_view domain, std::string_view key, bool& field) {
    if (auto output = read(domain, key)) field = defaults_bool(*output);
  };
  const auto read_text = [&](std::string_view domain, std::string_view key, std::string& field) {
    if (auto output = read(domain, key)) field = std::move(*output);
  };
  const auto read_number = [&](std::string_view key, std::int64_t& field) {
    if (auto output = read(dock_domain, key)) {
      if (auto number = defaults_number(*output)) field = truncate_to_i64(*number);
    }
  };

  // Both dark flags come from this one key: any value other than "Dark" clears them, and a failed
  // read leaves their defaults.
  if (auto style = read(global_domain, "AppleInterfaceStyle")) {
    state.apps_dark = state.system_dark = *style == "Dark";
  }
  // Set before the "location" read so that the home Desktop is the fallback when that key cannot
  // be read.
  state.screenshot_location = lossy_utf8(home_folder().native()) + "/Desktop";

  read_bool(global_domain, "AppleInterfaceStyleSwitchesAutomatically", state.auto_dark);
  read_bool(finder_domain, "AppleShowAllFiles", state.show_hidden);
  read_bool(global_domain, "AppleShowAllExtensions", state.show_extensions);
  read_bool(dock_domain, "autohide", state.dock_autohide);
  read_text(dock_domain, "orientation", state.dock_position);
  read_number("tilesize", state.dock_size);
  read_bool(dock_domain, "magnification", state.dock_magnification);
  read_number("largesize", state.dock_large_size);
  read_bool(dock_domain, "show-recents", state.dock_recents);
  read_text(dock_domain, "mineffect", state.dock_minimize_effect);
  read_bool(dock_domain, "minimize-to-application", state.dock_minimize_to_app);
  read_bool(dock_domain, "showhidden", state.dock_hidden_translucent);
  // "0" gives true and "0.5" false; output that does not parse gives false. The fast-autohide
  // write in make_change stores "0".
  if (auto delay = read(dock_domain, "autohide-delay")) {
    const auto number = defaults_number(*delay);
    state.dock_autohide_fast = number && *number < 0.05;  // NaN compares false
  }
  read_bool(global_domain, "_HIHideMenuBar", state.menu_bar_autohide);
  read_bool(finder_domain, "ShowPathbar", state.finder_path_bar);
  read_bool(finder_domain, "ShowStatusBar", state.finder_status_bar);
  read_bool(finder_domain, "_FXSortFoldersFirst", state.finder_folders_first);
  read_bool(finder_domain, "_FXShowPosixPathInTitle", state.finder_full_path_title);
  read_bool(finder_domain, "CreateDesktop", state.desktop_icons);
  read_text(capture_domain, "type", state.screenshot_format);
  // Inverted because the stored key disables the shadow: "1" gives screenshot_shadow false.
  if (auto shadow = read(capture_domain, "disable-shadow")) {
    state.screenshot_shadow = !defaults_bool(*shadow);
  }
  read_text(capture_domain, "location", state.screenshot_location);
  // read_number always reads the dock domain, where the four corner keys live.
  read_number("wvous-tl-corner", state.hot_corners.tl);
  read_number("wvous-tr-corner", state.hot_corners.tr);
  read_number("wvous-bl-corner", state.hot_corners.bl);
  read_number("wvous-br-corner", state.hot_corners.br);
  return state;
}

AppearanceState read_appearance() { return read_appearance(&defaults_read); }

// The boolean word is spliced into the AppleScript, so only "true" or "false" ever reach it; the
// runner's error text is passed on.
std::expected<void, std::string> set_dark_mode(bool on) {
  auto run = run_osascript(
      std::string("tell application \"System Events\" to tell appearance preferences to set dark "
                  "mode to ") +
      std::string(bool_word(on)));
  if (!run) return std::unexpected(std::move(run.error()));
  return {};
}

// Blocks the calling thread for the whole duration.
void sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

namespace {

enum class Rule { boolean, integer, position, effect, format, folder, hot_corner };
// Rule chooses how judge checks a value, Change chooses what make_change writes for it.
enum class Change { write, dark_mode, autohide_fast, menu_bar, negated_write, hot_corner };

struct Setting {
  std::string_view key;
  Rule rule;
  Change change;
  std::string_view domain;
  std::string_view preference;
  // An empty view means no process is killed after the write.
  std::string_view restart;  // the process killall restarts; empty: none
};

constexpr std::string_view dock = "Dock";
constexpr std::string_view finder = "Finder";
constexpr std::string_view ui_server = "SystemUIServer";

// Looked up by exact key. The three dark keys all drive the one system toggle, and rows whose
// change writes fixed keys (autohide_fast, hot_corner) leave `preference` empty.
constexpr Setting settings[] = {
    {"darkMode", Rule::boolean, Change::dark_mode, {}, {}, {}},
    {"appsDark", Rule::boolean, Change::dark_mode, {}, {}, {}},
    {"systemDark", Rule::boolean, Change::dark_mode, {}, {}, {}},
    {"autoDark",
     Rule::boolean,
     Change::write,
     global_domain,
     "AppleInterfaceStyleSwitchesAutomatically",
     {}},
    {"showHidden", Rule::boolean, Change::write, finder_domain, "AppleShowAllFiles", finder},
    {"showExtensions", Rule::boolean, Change::write, global_domain, "AppleShowAllExtensions",
     finder},
    {"finderPathBar", Rule::boolean, Change::write, finder_domain, "ShowPathbar", finder},
    {"finderStatusBar", Rule::boolean, Change::write, finder_domain, "ShowStatusBar", finder},
    {"finderFoldersFirst", Rule::boolean, Change::write, finder_domain, "_FXSortFoldersFirst",
     finder},
    {"finderFullPathTitle", Rule::boolean, Change::write, finder_domain, "_FXShowPosixPathInTitle",
     finder},
    {"desktopIcons", Rule::boolean, Change::write, finder_domain, "CreateDesktop", finder},
    {"dockAutohide", Rule::boolean, Change::write, dock_domain, "autohide", dock},
    {"dockMagnification", Rule::boolean, Change::write, dock_domain, "magnification", dock},
    {"dockRecents", Rule::boolean, Change::write, dock_domain, "show-recents", dock},
    {"dockMinimizeToApp", Rule::boolean, Change::write, dock_domain, "minimize-to-application",
     dock},
    {"dockHiddenTranslucent", Rule::boolean, Change::write, dock_domain, "showhidden", dock},
    {"dockPosition", Rule::position, Change::write, dock_domain, "orientation", dock},
    {"dockSize", Rule::integer, Change::write, dock_domain, "tilesize", dock},
    {"dockLargeSize", Rule::integer, Change::write, dock_domain, "largesize", dock},
    {"dockMinimizeEffect", Rule::effect, Change::write, dock_domain, "mineffect", dock},
    {"dockAutohideFast", Rule::boolean, Change::autohide_fast, dock_domain, {}, dock},
    {"menuBarAutohide", Rule::boolean, Change::menu_bar, global_domain, "_HIHideMenuBar", {}},
    {"screenshotFormat", Rule::format, Change::write, capture_domain, "type", ui_server},
    {"screenshotShadow", Rule::boolean, Change::negated_write, capture_domain, "disable-shadow",
     ui_server},
    {"screenshotLocation", Rule::folder, Change::write, capture_domain, "location", ui_server},
    {"hotCorner", Rule::hot_corner, Change::hot_corner, dock_domain, {}, dock},
};

// A JSON integer in the i64 range; the parser keeps "-0", fractions, exponents and integers
// beyond 64 bits as floats.
std::optional<std::int64_t> json_integer(const nlohmann::json& value) {
  // Checked before is_number_integer, which is also true for unsigned values: 42 gives 42, while
  // 9223372036854775808 exceeds INT64_MAX and gives nullopt.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// Case-sensitive exact match; any non-string value fails.
bool one_of(const nlohmann::json& value, std::initializer_list<std::string_view> words) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

// What a checked value writes: the flag and its text (a hot corner: the corner and the action).
struct Judged {
  bool flag = false;
  std::string text;
  // The clamped integer of an integer rule, or the action of a hot corner.
  std::int64_t number = 0;
};

// Answers a static text view on failure, which set_appearance copies into a string.
std::expected<Judged, std::string_view> judge(Rule rule, const nlohmann::json& value) {
  Judged judged;
  switch (rule) {
    case Rule::boolean:
      if (!value.is_boolean()) return std::unexpected(texts::boolean_expected);
      judged.flag = value.get<bool>();
      return judged;
    case Rule::integer: {
      const auto number = json_integer(value);
      if (!number) return std::unexpected(texts::number_expected);
      // Applies to both dock sizes: 200 gives 128, 3 and -5 give 16.
      judged.number = std::clamp<std::int64_t>(*number, 16, 128);
      return judged;
    }
    case Rule::position:
      if (!one_of(value, {"left", "right", "bottom"})) {
        return std::unexpected(texts::position_expected);
      }
      judged.text = value.get<std::string>();
      return judged;
    case Rule::effect:
      if (!one_of(value, {"genie", "scale", "suck"}))
        return std::unexpected(texts::effect_expected);
      judged.text = value.get<std::string>();
      return judged;
    case Rule::format:
      if (!one_of(value, {"png", "jpg", "pdf", "heic", "tiff"})) {
        return std::unexpected(texts::format_expected);
      }
      judged.text = value.get<std::string>();
      return judged;
    case Rule::folder: {
      std::error_code error;
      // A NUL would cut the path before `defaults`: another folder would be stored.
      if (!value.is_string() || value.get_ref<const std::string&>().contains('\0') ||
          !std::filesystem::is_directory(value.get_ref<const std::string&>(), error)) {
        return std::unexpected(texts::folder_not_found);
      }
      judged.text = value.get<std::string>();
      return judged;
    }
    case Rule::hot_corner: {
      // A non-object value takes end() and fails as a missing corner.
      const auto corner = value.is_object() ? value.find("corner") : value.end();
      if (corner == value.end() || !one_of(*corner, {"tl", "tr", "bl", "br"})) {
        return std::unexpected(texts::corner_expected);
      }
      // Reached only for an object; any i64 action is accepted, unclamped.
      const auto action = value.find("action");
      const auto number = action == value.end() ? std::nullopt : json_integer(*action);
      if (!number) return std::unexpected(texts::action_expected);
      judged.text = corner->get<std::string>();
      judged.number = *number;
      return judged;
    }
  }
  // Reached only for a Rule value outside the enumeration.
  return std::unexpected(texts::boolean_expected);
}

// The change's writes; the first failure ends it. Answers the process to restart.
std::expected<std::string_view, std::string> make_change(const Setting& setting,
                                                         const Judged& value) {
  // On success answers the row's own restart process, so each write case stays one expression.
  const auto written =
      [&](std::expected<void, std::string> write) -> std::expected<std::string_view, std::string> {
    if (!write) return std::unexpected(std::move(write.error()));
    return setting.restart;
  };
  switch (setting.change) {
    case Change::dark_mode:
      return written(set_dark_mode(value.flag));
    case Change::write:
      switch (setting.rule) {
        case Rule::boolean:
          return written(defaults_write(setting.domain, setting.preference, "-bool",
                                        std::string(bool_word(value.flag))));
        case Rule::integer:
          return written(defaults_write(setting.domain, setting.preference, "-int",
                                        std::to_string(value.number)));
        // Position, effect, format and folder all store their checked text as a string.
        default:
          return written(defaults_write(setting.domain, setting.preference, "-string", value.text));
      }
    case Change::negated_write:
      return written(defaults_write(setting.domain, setting.preference, "-bool",
                                    std::string(bool_word(!value.flag))));
    case Change::autohide_fast:
      // Turning it off deletes both keys and still restarts the Dock.
      if (!value.flag) {
        dock_defaults_delete("autohide-delay");
        dock_defaults_delete("autohide-time-modifier");
        return setting.restart;
      }
      // The delay is written first; if it fails the modifier is never written.
      if (auto first = defaults_write(dock_domain, "autohide-delay", "-float", "0"); !first) {
        return std::unexpected(std::move(first.error()));
      }
      return written(defaults_write(dock_domain, "autohide-time-modifier", "-float", "0.25"));
    case Change::menu_bar: {
      const auto script = std::string(
                              "tell application \"System Events\" to tell dock preferences to "
                              "set autohide menu bar to ") +
                          std::string(bool_word(value.flag));
      // When System Events accepts the change nothing needs restarting, so an empty view is
      // answered.
      if (run_osascript(script)) return std::string_view{};
      if (auto fallback = defaults_write(setting.domain, setting.preference, "-bool",
                                         std::string(bool_word(value.flag)));
          !fallback) {
        return std::unexpected(std::move(fallback.error()));
      }
      // The fallback write restarts SystemUIServer, although the row itself names no process.
      return ui_server;
    }
    case Change::hot_corner: {
      // {"corner":"br","action":4} writes wvous-br-corner = 4 and wvous-br-modifier = 0.
      const std::string prefix = "wvous-" + value.text;
      if (auto corner =
              defaults_write(dock_domain, prefix + "-corner", "-int", std::to_string(value.number));
          !corner) {
        return std::unexpected(std::move(corner.error()));
      }
      return written(defaults_write(dock_domain, prefix + "-modifier", "-int", "0"));
    }
  }
  // Reached only for a Change value outside the enumeration.
  return setting.restart;
}

AppearanceState get_appearance() { return read_appearance(); }

// Takes owned arguments for the command binding; the third set_appearance argument takes its
// declared default.
std::expected<AppearanceChange, std::string> set_appearance_command(std::string key,
                                                                    nlohmann::json value) {
  return set_appearance(key, value);
}

// The binding reads the JSON arguments named "key" and "value" for set_appearance.
constexpr commands::Row rows[] = {
    commands::Row{"get_appearance", commands::Kind::task, commands::bind<&get_appearance>},
    commands::Row{"set_appearance", commands::Kind::task,
                  commands::bind<&set_appearance_command, "key", "value">},
};

}  // namespace

std::expected<AppearanceChange, std::string> set_appearance(std::string_view key,
                                                            const nlohmann::json& value,
                                                            Pause pause) {
  const Setting* setting = nullptr;
  // No break: the last matching row would win, and each key appears once in the table.
  for (const Setting& candidate : settings) {
    if (candidate.key == key) setting = &candidate;
  }
  // The unknown key follows the text, e.g. the prefix then "fooBar".
  if (setting == nullptr) return std::unexpected(std::string(texts::unknown_setting) += key);
  auto judged = judge(setting->rule, value);
  if (!judged) return std::unexpected(std::string(judged.error()));
  auto restart = make_change(*setting, *judged);
  if (!restart) return std::unexpected(std::move(restart.error()));
  if (!restart->empty()) kill_process(*restart);
  // Waits even when nothing was killed, before the read, so that the answer reflects the change.
  pause(std::chrono::milliseconds(250));
  // Always false on this platform; only the appearance is reported.
  return AppearanceChange{.appearance = read_appearance(), .restart_explorer = false};
}

std::span<const commands::Row> appearance_rows() { return rows; }

}  // namespace lumivane::system
