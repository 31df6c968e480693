// The appearance preferences over the emulated Mac's preference store, through the stand-in
// `defaults`, `killall` and `osascript` the program runs.
#include "src/mac/desktop/appearance.hpp"

#include <gtest/gtest.h>
#include <locale.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/parse.hpp"
#include "foundation/support/number.hpp"
#include "platform/mac/machine.hpp"
#include "src/mac/power/texts.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane::desktop {
namespace {

namespace machine = mac::machine;
using Json = nlohmann::json;
using Runs = std::vector<std::string>;

// These saturation bounds stand for out-of-range and infinite numbers in the expected answers.
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// The 27 reads, in the order they must run.
const Runs reads = [] {
  // Each reads the one domain/key pair named. The order matters because tests compare the whole
  // logged sequence with EXPECT_EQ.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"NSGlobalDomain", "AppleInterfaceStyle"},
      {"NSGlobalDomain", "AppleInterfaceStyleSwitchesAutomatically"},
      {"com.apple.finder", "AppleShowAllFiles"},
      {"NSGlobalDomain", "AppleShowAllExtensions"},
      {"com.apple.dock", "autohide"},
      {"com.apple.dock", "orientation"},
      {"com.apple.dock", "tilesize"},
      {"com.apple.dock", "magnification"},
      {"com.apple.dock", "largesize"},
      {"com.apple.dock", "show-recents"},
      {"com.apple.dock", "mineffect"},
      {"com.apple.dock", "minimize-to-application"},
      {"com.apple.dock", "showhidden"},
      {"com.apple.dock", "autohide-delay"},
      {"NSGlobalDomain", "_HIHideMenuBar"},
      {"com.apple.finder", "ShowPathbar"},
      {"com.apple.finder", "ShowStatusBar"},
      {"com.apple.finder", "_FXSortFoldersFirst"},
      {"com.apple.finder", "_FXShowPosixPathInTitle"},
      {"com.apple.finder", "CreateDesktop"},
      {"com.apple.screencapture", "type"},
      {"com.apple.screencapture", "disable-shadow"},
      {"com.apple.screencapture", "location"},
      {"com.apple.dock", "wvous-tl-corner"},
      {"com.apple.dock", "wvous-tr-corner"},
      {"com.apple.dock", "wvous-bl-corner"},
      {"com.apple.dock", "wvous-br-corner"},
  };
  Runs runs;
  // Uses the same "tool arg arg" shape that runs() builds from the log, so the two compare
  // directly.
  for (const auto& [domain, key] : keys) runs.push_back("defaults read " + domain + " " + key);
  return runs;
}();

// The exact text read_appearance serialises when no key is set. Only the screenshot folder varies,
// and the comparison is textual, so member order and spacing must match.
std::string defaults_json(const std::string& location) {
  return R"({"win11":false,"build":0,"appsDark":false,"systemDark":false,"autoDark":false,)"
         R"("showHidden":false,"showExtensions":false,"dockAutohide":false,)"
         R"("dockPosition":"bottom","dockSize":48,"dockMagnification":false,"dockLargeSize":64,)"
         R"("dockRecents":true,"dockMinimizeEffect":"genie","dockMinimizeToApp":false,)"
         R"("dockHiddenTranslucent":false,"dockAutohideFast":false,"menuBarAutohide":false,)"
         R"("finderPathBar":false,"finderStatusBar":false,"finderFoldersFirst":false,)"
         R"("finderFullPathTitle":false,"desktopIcons":true,"screenshotFormat":"png",)"
         R"("screenshotShadow":true,"screenshotLocation":")" +
         location + R"(","hotCorners":{"tl":1,"tr":1,"bl":1,"br":1}})";
}

// The numeric locale of the process for one scope.
class NumericLocale {
 public:
  // Querying with nullptr returns a pointer that the next setlocale call may overwrite, so the
  // name is copied into a string before switching.
  explicit NumericLocale(const char* name) : saved_(::setlocale(LC_ALL, nullptr)) {
    // Stays false when the named locale is not installed; the destructor still restores the saved
    // one.
    applied_ = ::setlocale(LC_ALL, name) != nullptr;
  }
  ~NumericLocale() { ::setlocale(LC_ALL, saved_.c_str()); }
  NumericLocale(const NumericLocale&) = delete;
  NumericLocale& operator=(const NumericLocale&) = delete;
  [[nodiscard]] bool applied() const { return applied_; }

 private:
  std::string saved_;
  bool applied_ = false;
};

class Appearance : public ::testing::Test {
 protected:
  // Clearing the log last means runs() starts from the test's own calls.
  void SetUp() override {
    ASSERT_TRUE(machine::reset());
    empty_preferences();
    ASSERT_TRUE(machine::clear_log());
  }

  // Replaces the whole preferences object, so every domain and key becomes unset.
  static void empty_preferences() {
    ASSERT_TRUE(
        machine::update([](machine::Document& doc) { doc["preferences"] = Json::object(); }));
  }

  static void set_preferences(const Json& preferences) {
    ASSERT_TRUE(machine::update([&](machine::Document& doc) { doc["preferences"] = preferences; }));
  }

  // Reads the emulated machine's current preferences document.
  static Json preferences() { return (**machine::snapshot())["preferences"]; }

  // Returns 0 when no application has that process name. Comparing pids before and after a call
  // shows whether killall relaunched the process.
  static std::int64_t pid_of(const std::string& process) {
    for (const auto& app : (**machine::snapshot())["applications"]) {
      if (app.value("process_name", "") == process) return app.value("pid", std::int64_t{0});
    }
    return 0;
  }

  // Every logged tool run as "tool arg arg…", oldest first.
  static Runs runs() {
    Runs all;
    for (const auto& entry : machine::read_log()) {
      if (!entry.contains("tool")) continue;
      std::string line = entry["tool"];
      for (const auto& arg : entry["args"]) line += " " + arg.get<std::string>();
      all.push_back(line);
    }
    return all;
  }

  static std::string home() { return std::getenv("HOME"); }

  // Records set_appearance's waits instead of sleeping.
  static void record_pause(std::chrono::milliseconds duration) { pauses.push_back(duration); }
  // Shared by every test in the fixture; the cases clear it before each call they check.
  static inline std::vector<std::chrono::milliseconds> pauses;
};

// Each of the 27 keys is read exactly once, in order, and no other tool runs.
TEST_F(Appearance, AnEmptyStoreGivesEveryDefaultAfterExactly27Reads) {
  EXPECT_EQ(json::to_text(read_appearance()), defaults_json(home() + "/Desktop"));
  EXPECT_EQ(runs(), reads);
}

TEST_F(Appearance, ReadsBoolsNumbersAndTextsByTheirRulesInAnyLocale) {
  // Traced: "36.7" truncates to 36 and "+5" to 5. "0.01" is below 0.05, so the delay is fast.
  // "1e400" and "-INF" saturate to the i64 bounds and "nan" gives 0. "0x10" is not a number, so
  // that corner keeps its default of 1. "maybe" is false and "Suck" is kept as written.
  // CreateDesktop 0 turns the desktop icons off, and disable-shadow 1 turns the shadow off.
  set_preferences({
      {"NSGlobalDomain",
       {{"AppleInterfaceStyle", "Dark"},
        {"AppleInterfaceStyleSwitchesAutomatically", "YES"},
        {"AppleShowAllExtensions", true},
        {"_HIHideMenuBar", "maybe"}}},
      {"com.apple.finder",
       {{"AppleShowAllFiles", "True"},
        {"ShowPathbar", "1"},
        {"ShowStatusBar", "0"},
        {"_FXSortFoldersFirst", "yes"},
        {"_FXShowPosixPathInTitle", false},
        {"CreateDesktop", 0}}},
      {"com.apple.dock",
       {{"orientation", "top"},
        {"tilesize", "36.7"},
        {"largesize", "+5"},
        {"show-recents", "no"},
        {"mineffect", "Suck"},
        {"autohide-delay", "0.01"},
        {"wvous-tl-corner", "1e400"},
        {"wvous-tr-corner", "-INF"},
        {"wvous-bl-corner", "nan"},
        {"wvous-br-corner", "0x10"}}},
      {"com.apple.screencapture",
       {{"type", "jpg"}, {"disable-shadow", 1}, {"location", "/Volumes/Captures"}}},
  });
  const std::string expected =
      R"({"win11":false,"build":0,"appsDark":true,"systemDark":true,"autoDark":true,)"
      R"("showHidden":true,"showExtensions":true,"dockAutohide":false,"dockPosition":"top",)"
      R"("dockSize":36,"dockMagnification":false,"dockLargeSize":5,"dockRecents":false,)"
      R"("dockMinimizeEffect":"Suck","dockMinimizeToApp":false,"dockHiddenTranslucent":false,)"
      R"("dockAutohideFast":true,"menuBarAutohide":false,"finderPathBar":true,)"
      R"("finderStatusBar":false,"finderFoldersFirst":true,"finderFullPathTitle":false,)"
      R"("desktopIcons":false,"screenshotFormat":"jpg","screenshotShadow":false,)"
      R"("screenshotLocation":"/Volumes/Captures",)"
      R"("hotCorners":{"tl":9223372036854775807,"tr":-9223372036854775808,"bl":0,"br":1}})";
  EXPECT_EQ(json::to_text(read_appearance()), expected);
  // The French locale uses a decimal comma, so an unchanged answer shows that reading ignores the
  // process locale.
  const NumericLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.applied()) << "scripts/setup installs locales-all";
  EXPECT_EQ(json::to_text(read_appearance()), expected);
}

TEST_F(Appearance, DarkModeIsExactlyDarkAndTheDelayIsFastBelowFiveHundredths) {
  // A null style or delay leaves that key unset. The cases show that only "Dark", even with a
  // trailing space, turns dark mode on, while "dark" and "DARK" do not. A delay is fast below 0.05
  // (0.049 and -1), not at 0.05, and not for "nan", "x" or when absent.
  struct Case {
    Json style, delay;
    bool dark, fast;
  } cases[] = {
      {"Dark", 0, true, true},          {"dark", 0.05, false, false},
      {"Light", "nan", false, false},   {nullptr, -1, false, true},
      {"Dark ", "x", true, false},      {"DARK", 0.049, false, true},
      {nullptr, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style.dump() + " " + c.delay.dump());
    Json preferences = {{"NSGlobalDomain", Json::object()}, {"com.apple.dock", Json::object()}};
    // One preference sets both apps_dark and system_dark.
    if (!c.style.is_null()) preferences["NSGlobalDomain"]["AppleInterfaceStyle"] = c.style;
    if (!c.delay.is_null()) preferences["com.apple.dock"]["autohide-delay"] = c.delay;
    set_preferences(preferences);
    const auto state = read_appearance();
    EXPECT_EQ(state.apps_dark, c.dark);
    EXPECT_EQ(state.system_dark, c.dark);
    EXPECT_EQ(state.dock_autohide_fast, c.fast);
  }
}

// Traced: truncation goes toward zero (-36.7 gives -36, .5 gives 0). Exponents are applied before
// truncating (2.5e-1 gives 0). Overflow and infinities saturate, and any NaN gives 0. Hex, a
// decimal comma, surrounding spaces, a lone sign or point, a bare or leading exponent, NaN with a
// payload, a partial "infinit", a doubled sign and a non-ASCII digit are not numbers.
TEST(AppearanceRules, NumbersReadLocaleFreeAndSaturate) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;  // none: not a number
  } cases[] = {
      {"36.7", 36},
      {"-36.7", -36},
      {"+5", 5},
      {"5.", 5},
      {".5", 0},
      {"1e3", 1000},
      {"1E+2", 100},
      {"2.5e-1", 0},
      {"1e400", i64_max},
      {"-1e400", i64_min},
      {"9223372036854775807", i64_max},
      {"-9223372036854775808", i64_min},
      {"inf", i64_max},
      {"-Infinity", i64_min},
      {"NaN", 0},
      {"-nan", 0},
      {"0x10", std::nullopt},
      {"36,7", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"nan(1)", std::nullopt},
      {"infinit", std::nullopt},
      {"++5", std::nullopt},
      {"５", std::nullopt},
  };
  // Repeats every case under a locale whose decimal separator is a comma.
  for (const char* locale : {"C", "fr_FR.UTF-8"}) {
    const NumericLocale scope(locale);
    ASSERT_TRUE(scope.applied()) << locale << ": scripts/setup installs locales-all";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(locale) + " \"" + c.text + "\"");
      const auto number = read_decimal(c.text);
      ASSERT_EQ(number.has_value(), c.value.has_value());
      if (number) {
        EXPECT_EQ(truncate_to_i64(*number), *c.value);
      }
    }
  }
}

// Only true or yes in any letter case, or exactly "1", count as true. "01", "1.0", "y" and the
// empty string are false.
TEST(AppearanceRules, BoolsAreTrueYesOrOneInAnyCase) {
  for (const char* text : {"true", "TRUE", "Yes", "yEs", "1"}) EXPECT_TRUE(defaults_bool(text));
  for (const char* text : {"0", "false", "no", "", "01", "1.0", "y", "truе", "oui"}) {
    EXPECT_FALSE(defaults_bool(text)) << text;
  }
}

// A reader that finds nothing set, so that HOME alone decides the screenshot folder.
class NothingSet : public ::testing::Test {
 protected:
  // Injects a reader that records each key it is asked for and always fails, so every value takes
  // its default without the emulated machine.
  AppearanceState read() {
    // Cleared on each read, so asked holds only the latest call's lookups.
    asked.clear();
    return read_appearance([this](std::string_view domain, std::string_view key) {
      asked.push_back("defaults read " + std::string(domain) + " " + std::string(key));
      return std::expected<std::string, std::string>(std::unexpected("not set"));
    });
  }

  // The home folder from the user database, which the folder falls back to when HOME is unusable.
  static std::string user_database_home() { return ::getpwuid(::getuid())->pw_dir; }

  Runs asked;

 private:
  lumivane::testing::ScopedHome saved_;
};

TEST_F(NothingSet, TheScreenshotFolderFollowsTheOneHomeLookup) {
  ::setenv("HOME", "/home/camille", 1);
  // With HOME set, the default screenshot folder is its Desktop, and all 27 keys are asked in
  // order.
  EXPECT_EQ(json::to_text(read()), defaults_json("/home/camille/Desktop"));
  EXPECT_EQ(asked, reads);

  // Computed while HOME is still set, before the cases below remove or spoil it.
  const std::string fallback = user_database_home() + "/Desktop";
  ::unsetenv("HOME");
  // An unset HOME, an empty one and one that is not valid UTF-8 all fall back to the user-database
  // home.
  EXPECT_EQ(read().screenshot_location, fallback);
  ::setenv("HOME", "", 1);
  EXPECT_EQ(read().screenshot_location, fallback);
  ::setenv("HOME", "/home/caf\xe9", 1);
  EXPECT_EQ(read().screenshot_location, fallback);
  // Even the last, fallback read asked for the same 27 keys, so finding HOME adds no preference
  // reads.
  EXPECT_EQ(asked, reads);
}

// ---- set_appearance -------------------------------------------------------------------------

struct ChangeCase {
  // The setting name passed to set_appearance.
  const char* key;
  const char* value;  // JSON, as the bridge parses it
  Runs changes;       // the runs before the 27 reads
  // The member of the answer's appearance object that is checked afterwards.
  const char* member;
  const char* member_after;  // the member of the answer, as JSON
};

// Parses the way the bridge does. A parse failure records a test failure and yields null, which
// set_appearance then refuses.
Json parsed(const char* text) {
  auto value = json::parse_arguments(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Json();
}

// The AppleScript call as runs() renders it; the cases append true or false.
const std::string set_dark = R"(osascript -e tell application "System Events" to tell )"
                             R"(appearance preferences to set dark mode to )";
const std::string set_menu_bar = R"(osascript -e tell application "System Events" to tell dock )"
                                 R"(preferences to set autohide menu bar to )";

TEST_F(Appearance, EachKeyWritesRestartsWaitsAndAnswersTheStateReadAfter) {
  const testing::TempDir folder("captures");
  // A symlink to a real folder is accepted as a screenshot folder and written as the link path,
  // not as its target.
  std::filesystem::create_directory_symlink(folder.path(), folder.path() / "link");
  const std::string link = (folder.path() / "link").string();
  const std::string link_json = "\"" + link + "\"";
  // The darkMode, appsDark and systemDark keys all run the same osascript, so checking the other
  // member shows they share one setting. dockSize clamps into 16..128 (200 gives 128; 4 and the
  // i64 minimum give 16). dockAutohideFast true writes two floats and false deletes both keys.
  // screenshotShadow is written inverted as disable-shadow. hotCorner also zeroes the corner's
  // modifier, accepts a negative action, ignores extra members, and is answered under hotCorners
  // with the other corners still at 1.
  const ChangeCase cases[] = {
      {"darkMode", "true", {set_dark + "true"}, "appsDark", "true"},
      {"appsDark", "false", {set_dark + "false"}, "systemDark", "false"},
      {"systemDark", "true", {set_dark + "true"}, "appsDark", "true"},
      {"autoDark",
       "true",
       {"defaults write NSGlobalDomain AppleInterfaceStyleSwitchesAutomatically -bool true"},
       "autoDark",
       "true"},
      {"showHidden",
       "true",
       {"defaults write com.apple.finder AppleShowAllFiles -bool true", "killall Finder"},
       "showHidden",
       "true"},
      {"showExtensions",
       "true",
       {"defaults write NSGlobalDomain AppleShowAllExtensions -bool true", "killall Finder"},
       "showExtensions",
       "true"},
      {"finderPathBar",
       "true",
       {"defaults write com.apple.finder ShowPathbar -bool true", "killall Finder"},
       "finderPathBar",
       "true"},
      {"finderStatusBar",
       "true",
       {"defaults write com.apple.finder ShowStatusBar -bool true", "killall Finder"},
       "finderStatusBar",
       "true"},
      {"finderFoldersFirst",
       "true",
       {"defaults write com.apple.finder _FXSortFoldersFirst -bool true", "killall Finder"},
       "finderFoldersFirst",
       "true"},
      {"finderFullPathTitle",
       "true",
       {"defaults write com.apple.finder _FXShowPosixPathInTitle -bool true", "killall Finder"},
       "finderFullPathTitle",
       "true"},
      {"desktopIcons",
       "false",
       {"defaults write com.apple.finder CreateDesktop -bool false", "killall Finder"},
       "desktopIcons",
       "false"},
      {"dockAutohide",
       "true",
       {"defaults write com.apple.dock autohide -bool true", "killall Dock"},
       "dockAutohide",
       "true"},
      {"dockMagnification",
       "true",
       {"defaults write com.apple.dock magnification -bool true", "killall Dock"},
       "dockMagnification",
       "true"},
      {"dockRecents",
       "false",
       {"defaults write com.apple.dock show-recents -bool false", "killall Dock"},
       "dockRecents",
       "false"},
      {"dockMinimizeToApp",
       "true",
       {"defaults write com.apple.dock minimize-to-application -bool true", "killall Dock"},
       "dockMinimizeToApp",
       "true"},
      {"dockHiddenTranslucent",
       "true",
       {"defaults write com.apple.dock showhidden -bool true", "killall Dock"},
       "dockHiddenTranslucent",
       "true"},
      {"dockPosition",
       "\"left\"",
       {"defaults write com.apple.dock orientation -string left", "killall Dock"},
       "dockPosition",
       "\"left\""},
      {"dockSize",
       "200",
       {"defaults write com.apple.dock tilesize -int 128", "killall Dock"},
       "dockSize",
       "128"},
      {"dockSize",
       "4",
       {"defaults write com.apple.dock tilesize -int 16", "killall Dock"},
       "dockSize",
       "16"},
      {"dockSize",
       "-9223372036854775808",
       {"defaults write com.apple.dock tilesize -int 16", "killall Dock"},
       "dockSize",
       "16"},
      {"dockLargeSize",
       "100",
       {"defaults write com.apple.dock largesize -int 100", "killall Dock"},
       "dockLargeSize",
       "100"},
      {"dockMinimizeEffect",
       "\"suck\"",
       {"defaults write com.apple.dock mineffect -string suck", "killall Dock"},
       "dockMinimizeEffect",
       "\"suck\""},
      {"dockAutohideFast",
       "true",
       {"defaults write com.apple.dock autohide-delay -float 0",
        "defaults write com.apple.dock autohide-time-modifier -float 0.25", "killall Dock"},
       "dockAutohideFast",
       "true"},
      {"dockAutohideFast",
       "false",
       {"defaults delete com.apple.dock autohide-delay",
        "defaults delete com.apple.dock autohide-time-modifier", "killall Dock"},
       "dockAutohideFast",
       "false"},
      {"menuBarAutohide", "true", {set_menu_bar + "true"}, "menuBarAutohide", "true"},
      {"screenshotFormat",
       "\"heic\"",
       {"defaults write com.apple.screencapture type -string heic", "killall SystemUIServer"},
       "screenshotFormat",
       "\"heic\""},
      {"screenshotShadow",
       "true",
       {"defaults write com.apple.screencapture disable-shadow -bool false",
        "killall SystemUIServer"},
       "screenshotShadow",
       "true"},
      {"screenshotLocation",
       link_json.c_str(),
       {"defaults write com.apple.screencapture location -string " + link,
        "killall SystemUIServer"},
       "screenshotLocation",
       link_json.c_str()},
      {"hotCorner",
       R"({"corner":"tl","action":5})",
       {"defaults write com.apple.dock wvous-tl-corner -int 5",
        "defaults write com.apple.dock wvous-tl-modifier -int 0", "killall Dock"},
       "hotCorners",
       R"({"tl":5,"tr":1,"bl":1,"br":1})"},
      {"hotCorner",
       R"({"action":-7,"corner":"br","extra":null})",
       {"defaults write com.apple.dock wvous-br-corner -int -7",
        "defaults write com.apple.dock wvous-br-modifier -int 0", "killall Dock"},
       "hotCorners",
       R"({"tl":1,"tr":1,"bl":1,"br":-7})"},
  };
  // Writes run under the decimal-comma locale, and 0.25 must still be written with a point.
  const NumericLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.applied());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    // Each case starts from an empty store, an empty log and no recorded waits, so the
    // expectations cover only this call.
    empty_preferences();
    ASSERT_TRUE(machine::clear_log());
    pauses.clear();
    const auto dock = pid_of("Dock");

    const auto change = set_appearance(c.key, parsed(c.value), &record_pause);
    ASSERT_TRUE(change) << change.error();

    Runs expected = c.changes;
    // The writes and restart come first, then the 27 reads that build the answer.
    expected.insert(expected.end(), reads.begin(), reads.end());
    EXPECT_EQ(runs(), expected);
    // Every successful change waits once for 250 ms, including the osascript-only ones that
    // restart nothing.
    EXPECT_EQ(pauses, std::vector{std::chrono::milliseconds(250)});
    const Json answer = Json::parse(json::to_text(*change));
    EXPECT_EQ(answer["restartExplorer"], false);
    EXPECT_EQ(answer["appearance"][c.member].dump(), Json::parse(c.member_after).dump());
    const bool dock_restarted = std::ranges::find(c.changes, "killall Dock") != c.changes.end();
    // Killing Dock gives it a new pid; every other case must leave the pid unchanged.
    EXPECT_EQ(pid_of("Dock") != dock, dock_restarted);
  }
}

TEST_F(Appearance, RefusesAnUnknownKeyThenAValueOfTheWrongKindChangingNothing) {
  const testing::TempDir folder("not-a-folder");
  const auto file = folder.path() / "file.txt";
  testing::write_file(file, "x");
  const std::string file_json = "\"" + file.string() + "\"";
  const std::string missing_json = "\"" + (folder.path() / "missing").string() + "\"";
  struct Case {
    const char* key;
    std::string value;
    const char* answer;
  } cases[] = {
      {"nope", "true", "Réglage inconnu : nope"},
      {"hotCorners", R"({"corner":"tl","action":5})", "Réglage inconnu : hotCorners"},
      {"DarkMode", "true", "Réglage inconnu : DarkMode"},
      {"", "null", "Réglage inconnu : "},
      {"darkMode", "\"true\"", "Valeur vrai/faux attendue"},
      {"darkMode", "null", "Valeur vrai/faux attendue"},
      {"screenshotShadow", "1", "Valeur vrai/faux attendue"},
      {"menuBarAutohide", "[]", "Valeur vrai/faux attendue"},
      {"dockSize", "48.0", "Nombre attendu"},
      {"dockSize", "4.8e1", "Nombre attendu"},
      {"dockSize", "48.5", "Nombre attendu"},
      {"dockSize", "\"48\"", "Nombre attendu"},
      {"dockSize", "-0", "Nombre attendu"},
      {"dockLargeSize", "9223372036854775808", "Nombre attendu"},
      {"dockLargeSize", "null", "Nombre attendu"},
      {"dockPosition", "\"Left\"", "Position attendue"},
      {"dockPosition", "\"top\"", "Position attendue"},
      {"dockPosition", "null", "Position attendue"},
      {"dockMinimizeEffect", "\"Genie\"", "Effet attendu"},
      {"screenshotFormat", "\"gif\"", "Format attendu"},
      {"screenshotFormat", "\"PNG\"", "Format attendu"},
      {"screenshotLocation", file_json, "Dossier introuvable"},
      {"screenshotLocation", missing_json, "Dossier introuvable"},
      {"screenshotLocation", "\"\"", "Dossier introuvable"},
      {"screenshotLocation", "5", "Dossier introuvable"},
      {"hotCorner", "null", "Coin attendu"},
      {"hotCorner", R"(["tl",5])", "Coin attendu"},
      {"hotCorner", R"({"corner":"TL","action":5})", "Coin attendu"},
      {"hotCorner", R"({"corner":"tlx","action":5})", "Coin attendu"},
      {"hotCorner", R"({"corner":1,"action":5})", "Coin attendu"},
      {"hotCorner", R"({"action":5})", "Coin attendu"},
      {"hotCorner", R"({"corner":"tl"})", "Action attendue"},
      {"hotCorner", R"({"corner":"tl","action":"5"})", "Action attendue"},
      {"hotCorner", R"({"corner":"tl","action":5.0})", "Action attendue"},
      {"hotCorner", R"({"corner":"bl","action":null})", "Action attendue"},
  };
  const Json before = preferences();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    pauses.clear();
    const auto change = set_appearance(c.key, parsed(c.value.c_str()), &record_pause);
    ASSERT_FALSE(change);
    EXPECT_EQ(change.error(), c.answer);
    EXPECT_TRUE(pauses.empty());
  }
  // Refused calls run no tool, change no preference and record no wait.
  EXPECT_EQ(runs(), Runs{});
  EXPECT_EQ(preferences(), before);
}

TEST_F(Appearance, TheFirstFailingWriteAnswersItsTextWithNoRestartAndNoWait) {
  // Makes the next defaults call with these arguments fail once, with this text on stderr.
  const auto fail_on = [](Json args) {
    ASSERT_TRUE(machine::add_fault({{"call", "tool.defaults"},
                                    {"match", {{"args", args}}},
                                    {"kind", "tool_fails"},
                                    {"stderr", "defaults: disque plein\n"},
                                    {"times", 1}}));
  };
  const auto dock = pid_of("Dock");

  fail_on({"write", "com.apple.dock", "autohide-delay"});
  auto change = set_appearance("dockAutohideFast", true, &record_pause);
  ASSERT_FALSE(change);
  // The answer is the stderr text without its trailing newline.
  EXPECT_EQ(change.error(), "defaults: disque plein");
  // Since the delay write failed, the time-modifier write and the Dock restart never run.
  EXPECT_EQ(runs(), Runs{"defaults write com.apple.dock autohide-delay -float 0"});

  ASSERT_TRUE(machine::clear_log());
  fail_on({"write", "com.apple.dock", "wvous-bl-modifier"});
  change = set_appearance("hotCorner", {{"corner", "bl"}, {"action", 4}}, &record_pause);
  ASSERT_FALSE(change);
  EXPECT_EQ(change.error(), "defaults: disque plein");
  // For a hot corner, the corner write succeeds before the modifier write fails.
  EXPECT_EQ(runs(), (Runs{"defaults write com.apple.dock wvous-bl-corner -int 4",
                          "defaults write com.apple.dock wvous-bl-modifier -int 0"}));
  EXPECT_EQ(preferences()["com.apple.dock"]["wvous-bl-corner"], 4);  // not undone

  // No failed call waits or restarts Dock.
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(pid_of("Dock"), dock);
}

TEST_F(Appearance, WithSystemEventsRefusedTheMenuBarFallsBackAndDarkModeFails) {
  // Refuses automation of System Events, which makes the osascript calls fail.
  ASSERT_TRUE(machine::update(
      [](machine::Document& doc) { doc["permissions"]["automation"]["System Events"] = false; }));
  const auto ui_server = pid_of("SystemUIServer");
  pauses.clear();
  const auto change = set_appearance("menuBarAutohide", true, &record_pause);
  ASSERT_TRUE(change) << change.error();
  EXPECT_TRUE(change->appearance.menu_bar_autohide);
  // After the refused osascript, the menu bar falls back to a defaults write plus a SystemUIServer
  // restart, and still answers success.
  Runs expected{set_menu_bar + "true", "defaults write NSGlobalDomain _HIHideMenuBar -bool true",
                "killall SystemUIServer"};
  expected.insert(expected.end(), reads.begin(), reads.end());
  EXPECT_EQ(runs(), expected);
  EXPECT_NE(pid_of("SystemUIServer"), ui_server);
  EXPECT_EQ(pauses.size(), 1u);

  ASSERT_TRUE(machine::clear_log());
  const auto dark = set_appearance("darkMode", true, &record_pause);
  ASSERT_FALSE(dark);
  // Dark mode has no fallback, so the refusal text itself is the answer.
  EXPECT_EQ(dark.error(), power::texts::automation_refused);
  EXPECT_EQ(power::texts::automation_refused.size(), 121u);
  EXPECT_EQ(runs(), Runs{set_dark + "true"});
  // Still one wait, the menu bar's from above: the failed dark-mode call adds none.
  EXPECT_EQ(pauses.size(), 1u);
}

TEST_F(Appearance, KillallFailingOrNothingToDeleteStillSucceeds) {
  // Makes the next killall fail once.
  ASSERT_TRUE(machine::add_fault(
      {{"call", "tool.killall"}, {"kind", "tool_fails"}, {"stderr", "no"}, {"times", 1}}));
  const auto change = set_appearance("dockPosition", "right", &record_pause);
  ASSERT_TRUE(change) << change.error();
  // The change still succeeds and answers the position read back after the write.
  EXPECT_EQ(change->appearance.dock_position, "right");
}

}  // namespace
}  // namespace lumivane::desktop
