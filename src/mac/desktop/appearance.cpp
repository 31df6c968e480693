/*
 * Reads and changes the desktop preferences through one table of rows, each tying a set_appearance
 * key to a `defaults` domain and name, a Rule, an optional process to restart and the
 * AppearanceState member its read fills. read_appearance starts from the struct's defaults, sets
 * the screenshot folder under the home folder, then lets each row overwrite its own member through
 * the reader; a failed read leaves that default in place. set_appearance finds the row for a key,
 * checks and normalises the JSON value with judge, performs the writes with make_change, kills the
 * row's restart process if it names one, pauses, and answers a fresh read of every row.
 */
#include "src/mac/desktop/appearance.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>
#include <variant>

#include "foundation/process/runner.hpp"
#include "foundation/support/home.hpp"
#include "foundation/support/number.hpp"
#include "foundation/support/utf8.hpp"
#include "src/mac/desktop/texts.hpp"
#include "src/mac/power/script.hpp"

namespace lumivane::desktop {
namespace {

// Domains passed to `defaults`; the hot-corner row reads and writes its four keys in the Dock's
// domain.
constexpr std::string_view global_domain = "NSGlobalDomain";
constexpr std::string_view dock_domain = "com.apple.dock";
constexpr std::string_view finder_domain = "com.apple.finder";
constexpr std::string_view capture_domain = "com.apple.screencapture";

// Process names handed to killall after a successful change; a row with an empty restart name
// restarts nothing.
constexpr std::string_view dock = "Dock";
constexpr std::string_view finder = "Finder";
constexpr std::string_view ui_server = "SystemUIServer";

// How a value is checked, written and read back. The last four are the irregular preferences,
// whose change is not one `defaults write` of the value.
enum class Rule {
  boolean,        // true or false, -bool
  negated,        // the same, the preference holding the opposite
  integer,        // a JSON integer clamped to 16..128, -int; read truncated
  position,       // "left", "right", "bottom", -string
  effect,         // "genie", "scale", "suck", -string
  format,         // "png", "jpg", "pdf", "heic", "tiff", -string
  folder,         // an existing folder, -string
  dark_mode,      // a boolean set through System Events; read: the style is exactly "Dark"
  fast_autohide,  // a boolean: two short delays written, or both deleted; read: below 0.05
  menu_bar,    // a boolean set through System Events, else written (and SystemUIServer restarted)
  hot_corner,  // a corner and its action, two -int; read: the four corners, name + corner
};

using S = AppearanceState;
using Member = std::variant<bool S::*, std::int64_t S::*, std::string S::*, HotCorners S::*>;

struct Preference {
  std::string_view key;  // set_appearance's
  std::string_view domain;
  std::string_view name;  // the preference in its domain
  Rule rule;
  std::string_view restart;  // the process killall restarts after a change; empty: none
  Member member;             // what the read fills in
};

// One row per preference, in the order of the reads.
constexpr Preference preferences[] = {
    {"appsDark", global_domain, "AppleInterfaceStyle", Rule::dark_mode, {}, &S::apps_dark},
    {"autoDark",
     global_domain,
     "AppleInterfaceStyleSwitchesAutomatically",
     Rule::boolean,
     {},
     &S::auto_dark},
    {"showHidden", finder_domain, "AppleShowAllFiles", Rule::boolean, finder, &S::show_hidden},
    {"showExtensions", global_domain, "AppleShowAllExtensions", Rule::boolean, finder,
     &S::show_extensions},
    {"dockAutohide", dock_domain, "autohide", Rule::boolean, dock, &S::dock_autohide},
    {"dockPosition", dock_domain, "orientation", Rule::position, dock, &S::dock_position},
    {"dockSize", dock_domain, "tilesize", Rule::integer, dock, &S::dock_size},
    {"dockMagnification", dock_domain, "magnification", Rule::boolean, dock,
     &S::dock_magnification},
    {"dockLargeSize", dock_domain, "largesize", Rule::integer, dock, &S::dock_large_size},
    {"dockRecents", dock_domain, "show-recents", Rule::boolean, dock, &S::dock_recents},
    {"dockMinimizeEffect", dock_domain, "mineffect", Rule::effect, dock, &S::dock_minimize_effect},
    {"dockMinimizeToApp", dock_domain, "minimize-to-application", Rule::boolean, dock,
     &S::dock_minimize_to_app},
    {"dockHiddenTranslucent", dock_domain, "showhidden", Rule::boolean, dock,
     &S::dock_hidden_translucent},
    {"dockAutohideFast", dock_domain, "autohide-delay", Rule::fast_autohide, dock,
     &S::dock_autohide_fast},
    {"menuBarAutohide", global_domain, "_HIHideMenuBar", Rule::menu_bar, ui_server,
     &S::menu_bar_autohide},
    {"finderPathBar", finder_domain, "ShowPathbar", Rule::boolean, finder, &S::finder_path_bar},
    {"finderStatusBar", finder_domain, "ShowStatusBar", Rule::boolean, finder,
     &S::finder_status_bar},
    {"finderFoldersFirst", finder_domain, "_FXSortFoldersFirst", Rule::boolean, finder,
     &S::finder_folders_first},
    {"finderFullPathTitle", finder_domain, "_FXShowPosixPathInTitle", Rule::boolean, finder,
     &S::finder_full_path_title},
    {"desktopIcons", finder_domain, "CreateDesktop", Rule::boolean, finder, &S::desktop_icons},
    {"screenshotFormat", capture_domain, "type", Rule::format, ui_server, &S::screenshot_format},
    {"screenshotShadow", capture_domain, "disable-shadow", Rule::negated, ui_server,
     &S::screenshot_shadow},
    {"screenshotLocation", capture_domain, "location", Rule::folder, ui_server,
     &S::screenshot_location},
    {"hotCorner", dock_domain, "wvous-", Rule::hot_corner, dock, &S::hot_corners},
};

// The other keys set_appearance takes for dark mode.
constexpr std::string_view dark_mode_aliases[] = {"darkMode", "systemDark"};

// The corner suffixes, in the order read_preference reads them; each names both a HotCorners
// member and the middle of the `defaults` key, so "tl" reads "wvous-tl-corner".
constexpr std::pair<std::string_view, std::int64_t HotCorners::*> corners[] = {
    {"tl", &HotCorners::tl},
    {"tr", &HotCorners::tr},
    {"bl", &HotCorners::bl},
    {"br", &HotCorners::br}};

// Each rule reads into a member of its own type.
constexpr bool member_fits(const Preference& row) {
  // The groups mirror read_preference and judge: the five boolean rules fill bool members, integer
  // fills an int64, hot_corner the HotCorners struct, and position, effect, format and folder fall
  // through to string.
  switch (row.rule) {
    case Rule::boolean:
    case Rule::negated:
    case Rule::dark_mode:
    case Rule::fast_autohide:
    case Rule::menu_bar:
      return std::holds_alternative<bool S::*>(row.member);
    case Rule::integer:
      return std::holds_alternative<std::int64_t S::*>(row.member);
    case Rule::hot_corner:
      return std::holds_alternative<HotCorners S::*>(row.member);
    default:
      return std::holds_alternative<std::string S::*>(row.member);
  }
}
// Checked while building, so a row pointing at a member of the wrong type stops the build instead
// of making std::get in member_of throw std::bad_variant_access at run time.
static_assert(std::ranges::all_of(preferences, member_fits));

template <class T>
T& member_of(AppearanceState& state, const Preference& row) {
  // std::get needs the variant to hold a pointer to a T member; the static_assert above keeps each
  // rule's T matching its row.
  return state.*std::get<T S::*>(row.member);
}

// A failed read, or an output read_decimal gives no number for, leaves the field as it was, so the
// default survives; 17.9 becomes 17 and -2.7 becomes -2 through truncate_to_i64.
void read_integer(const std::expected<std::string, std::string>& output, std::int64_t& field) {
  if (!output) return;
  if (auto number = read_decimal(*output)) field = truncate_to_i64(*number);
}

void read_preference(const DefaultsReader& read, const Preference& row, AppearanceState& state) {
  // Hot corners are four keys, not one: each corner's action code goes into its own HotCorners
  // member, and a corner whose key is missing stays at 1.
  if (row.rule == Rule::hot_corner) {
    HotCorners& hot_corners = member_of<HotCorners>(state, row);
    for (const auto& [corner, member] : corners) {
      // Example: "wvous-" + "br" + "-corner" gives the key "wvous-br-corner".
      const std::string name = std::string(row.name) + std::string(corner) + "-corner";
      read_integer(read(row.domain, name), hot_corners.*member);
    }
    return;
  }
  auto output = read(row.domain, row.name);
  // An unset key keeps the member's default, so dock_position stays "bottom" and dock_size stays
  // 48.
  if (!output) return;
  switch (row.rule) {
    case Rule::boolean:
    case Rule::menu_bar:
      member_of<bool>(state, row) = defaults_bool(*output);
      return;
    case Rule::negated:
      member_of<bool>(state, row) = !defaults_bool(*output);
      return;
    case Rule::integer:
      read_integer(output, member_of<std::int64_t>(state, row));
      return;
    case Rule::dark_mode:
      // One style for the applications and the system.
      member_of<bool>(state, row) = state.system_dark = *output == "Dark";
      return;
    case Rule::fast_autohide: {
      const auto number = read_decimal(*output);
      // Only autohide-delay is read: a delay of 0, as make_change writes it, reads true, while 0.5
      // or text with no number reads false.
      member_of<bool>(state, row) = number && *number < 0.05;  // NaN compares false
      return;
    }
    default:
      // position, effect, format and folder keep the output text as read, with no check against
      // judge's word lists.
      member_of<std::string>(state, row) = std::move(*output);
  }
}

// The outcome of killall is dropped, so a failed restart never turns an already written change
// into a failure.
void kill_process(std::string_view name) { (void)run_program("killall", {std::string(name)}); }

std::string_view bool_word(bool value) { return value ? "true" : "false"; }

}  // namespace

AppearanceState read_appearance(const DefaultsReader& read) {
  AppearanceState state;
  // Set before the reads, so a stored location replaces it and an unset one keeps the home
  // folder's Desktop.
  state.screenshot_location = lossy_utf8(home_folder().native()) + "/Desktop";
  // 27 reads in all: 23 rows read one key each and the hot-corner row reads four.
  for (const Preference& row : preferences) read_preference(read, row, state);
  return state;
}

// defaults_read is wrapped in DefaultsReader's std::function; tests pass their own reader to the
// overload instead.
AppearanceState read_appearance() { return read_appearance(&defaults_read); }

std::expected<void, std::string> set_dark_mode(bool on) {
  // bool_word supplies the literal true or false the script ends with; a failed script hands back
  // its failure text unchanged.
  auto run = power::run_script(
      std::string("tell application \"System Events\" to tell appearance preferences to set dark "
                  "mode to ") +
      std::string(bool_word(on)));
  if (!run) return std::unexpected(std::move(run.error()));
  return {};
}

void sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

namespace {

const Preference* find_preference(std::string_view key) {
  // darkMode and systemDark are folded into appsDark before the search, so all three keys change
  // the same row and answer the same way.
  if (std::ranges::find(dark_mode_aliases, key) != std::end(dark_mode_aliases)) key = "appsDark";
  // Linear search by key; the keys in the table are distinct, so the first match is the only one,
  // and an unknown key gives nullptr.
  const auto found = std::ranges::find(preferences, key, &Preference::key);
  return found == std::end(preferences) ? nullptr : found;
}

// A JSON integer in the i64 range; the parser keeps "-0", fractions, exponents and integers
// beyond 64 bits as floats.
std::optional<std::int64_t> json_integer(const nlohmann::json& value) {
  // nlohmann's parser stores non-negative integers as unsigned, so those are checked against the
  // i64 maximum: 9223372036854775808 gives nullopt, 42 gives 42.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  // Negative integers arrive as signed; floats, booleans and strings fall through to nullopt, so
  // 48.0 or "48" is refused.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// Exact, case-sensitive match; a non-string such as 1 or null is never one of the words, and
// "Left" is refused.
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
  // Set only by the five boolean rules.
  bool flag = false;
  // The checked word or folder, or the hot corner's name.
  std::string text;
  // The clamped size, or the hot corner's action code.
  std::int64_t number = 0;
};

std::expected<Judged, std::string_view> judge(Rule rule, const nlohmann::json& value) {
  Judged judged;
  switch (rule) {
    case Rule::boolean:
    case Rule::negated:
    case Rule::dark_mode:
    case Rule::fast_autohide:
    case Rule::menu_bar:
      // Only a JSON boolean passes; 1 or "true" is refused.
      if (!value.is_boolean()) return std::unexpected(texts::boolean_expected);
      judged.flag = value.get<bool>();
      return judged;
    case Rule::integer: {
      const auto number = json_integer(value);
      if (!number) return std::unexpected(texts::number_expected);
      // Clamped, not refused: 200 is written as 128 and 3 as 16, for dockSize and dockLargeSize
      // alike.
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
      // The error_code overload of is_directory answers false on a failing check instead of
      // throwing.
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
      // A non-object value gets end() as its corner, so strings, numbers and arrays all fail with
      // the corner text.
      const auto corner = value.is_object() ? value.find("corner") : value.end();
      if (corner == value.end() || !one_of(*corner, {"tl", "tr", "bl", "br"})) {
        return std::unexpected(texts::corner_expected);
      }
      const auto action = value.find("action");
      // Any i64 action passes, with no range check; a missing, fractional or string action gives
      // the action text.
      const auto number = action == value.end() ? std::nullopt : json_integer(*action);
      if (!number) return std::unexpected(texts::action_expected);
      // The corner name goes in text and the action in number, as make_change's hot-corner branch
      // reads them.
      judged.text = corner->get<std::string>();
      judged.number = *number;
      return judged;
    }
  }
  return std::unexpected(texts::boolean_expected);
}

// The change's writes; the first failure ends it. Answers the process to restart.
std::expected<std::string_view, std::string> make_change(const Preference& row,
                                                         const Judged& value) {
  // Wraps the last or only write of a change: its failure text, or the row's restart process on
  // success.
  const auto written =
      [&](std::expected<void, std::string> write) -> std::expected<std::string_view, std::string> {
    if (!write) return std::unexpected(std::move(write.error()));
    return row.restart;
  };
  switch (row.rule) {
    case Rule::boolean:
      return written(
          defaults_write(row.domain, row.name, "-bool", std::string(bool_word(value.flag))));
    // The stored key holds the opposite: screenshotShadow true writes disable-shadow false.
    case Rule::negated:
      return written(
          defaults_write(row.domain, row.name, "-bool", std::string(bool_word(!value.flag))));
    case Rule::integer:
      return written(defaults_write(row.domain, row.name, "-int", std::to_string(value.number)));
    case Rule::position:
    case Rule::effect:
    case Rule::format:
    case Rule::folder:
      return written(defaults_write(row.domain, row.name, "-string", value.text));
    case Rule::dark_mode:
      return written(set_dark_mode(value.flag));
    case Rule::fast_autohide:
      // Turning it off deletes both keys and ignores the outcomes, so an already unset key still
      // succeeds and the Dock is restarted.
      if (!value.flag) {
        defaults_delete(row.domain, "autohide-delay");
        defaults_delete(row.domain, "autohide-time-modifier");
        return row.restart;
      }
      // The delay is written first; if it fails the time modifier is not written and nothing is
      // restarted.
      if (auto first = defaults_write(row.domain, "autohide-delay", "-float", "0"); !first) {
        return std::unexpected(std::move(first.error()));
      }
      return written(defaults_write(row.domain, "autohide-time-modifier", "-float", "0.25"));
    case Rule::menu_bar: {
      const auto script = std::string(
                              "tell application \"System Events\" to tell dock preferences to "
                              "set autohide menu bar to ") +
                          std::string(bool_word(value.flag));
      // When System Events takes the change, the empty name means nothing is restarted; only when
      // the script fails is the key written with `defaults` and SystemUIServer restarted.
      if (power::run_script(script)) return std::string_view{};
      return written(
          defaults_write(row.domain, row.name, "-bool", std::string(bool_word(value.flag))));
    }
    case Rule::hot_corner: {
      // Example: corner "br" with action 5 writes wvous-br-corner as 5, then wvous-br-modifier as
      // 0.
      const std::string prefix = std::string(row.name) + value.text;
      if (auto corner =
              defaults_write(row.domain, prefix + "-corner", "-int", std::to_string(value.number));
          !corner) {
        return std::unexpected(std::move(corner.error()));
      }
      return written(defaults_write(row.domain, prefix + "-modifier", "-int", "0"));
    }
  }
  return row.restart;
}

}  // namespace

std::expected<AppearanceChange, std::string> set_appearance(std::string_view key,
                                                            const nlohmann::json& value,
                                                            Pause pause) {
  // The steps stop at the first failure, so an unknown key or a refused value writes nothing and
  // restarts nothing.
  const Preference* row = find_preference(key);
  // Example: key "dockColour" answers the unknown-setting text followed by "dockColour".
  if (row == nullptr) return std::unexpected(std::string(texts::unknown_setting) += key);
  auto judged = judge(row->rule, value);
  if (!judged) return std::unexpected(std::string(judged.error()));
  auto restart = make_change(*row, *judged);
  if (!restart) return std::unexpected(std::move(restart.error()));
  // A kill happens only after every write of the change succeeded.
  if (!restart->empty()) kill_process(*restart);
  // The pause is passed in, so tests record the 250 ms instead of sleeping; the state is then read
  // through `defaults`, never through a test reader.
  pause(std::chrono::milliseconds(250));
  return AppearanceChange{.appearance = read_appearance(), .restart_explorer = false};
}

}  // namespace lumivane::desktop
