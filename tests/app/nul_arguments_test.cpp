// Text arguments holding NUL, through lumivane-invoke: each command answers as it does for a
// value it cannot find, and no stand-in tool runs with a text cut at the NUL.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "tests/common/invoke.hpp"
#include "tests/common/temp_home.hpp"
#include "tests/common/tool_runs.hpp"

namespace lumivane {
namespace {

namespace machine = mac::machine;

// The JSON text of a string: the NUL written as \u0000.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// Joins two texts with one NUL byte between them. std::string(1, '\0') is needed because a literal
// "\0" would end a C string there.
std::string nul(const std::string& before, const std::string& after) {
  return before + std::string(1, '\0') + after;
}

// what labels the trace, call is the line sent to the invoke tool (command, then JSON arguments),
// answer is the expected output line, and runs lists the tool runs expected in the log, empty by
// default.
struct Case {
  std::string what;
  std::string call;
  std::string answer;
  std::vector<std::string> runs = {};
};

// Asks list_wallpapers and parses from the first '[' of the output, skipping the leading status
// word. Returns the first entry's monitorId; at() throws if the list is empty.
std::string first_monitor_id() {
  const auto run = testing::run_invoke({}, "list_wallpapers\n");
  const auto list = nlohmann::json::parse(run.out.substr(run.out.find('[')));
  return list.at(0).at("monitorId").get<std::string>();
}

TEST(NulArguments, AreRefusedBeforeAnyToolRuns) {
  const testing::TempDir dir("lumivane-nul");
  const std::string folder = dir.path().string();
  const std::string picture = (dir.path() / "picture.png").string();
  const std::string exported = (dir.path() / "export.json").string();
  testing::write_file(picture, "png");
  testing::write_file(exported, "{}");
  ASSERT_TRUE(machine::reset());
  const std::string monitor = first_monitor_id();

  // Each text is valid up to its NUL: the folder, picture, monitor and export file all exist. So
  // every refusal shows the whole text, including what follows the NUL, is what gets checked.
  const std::vector<Case> cases = {
      {"screenshot folder",
       R"(set_appearance {"key":"screenshotLocation","value":)" + quoted(nul(folder, "/etc")) + "}",
       R"(err "Dossier introuvable")"},
      {"screenshot folder, NUL last",
       R"(set_appearance {"key":"screenshotLocation","value":)" + quoted(nul(folder, "")) + "}",
       R"(err "Dossier introuvable")"},
      {"dock position",
       R"(set_appearance {"key":"dockPosition","value":)" + quoted(nul("left", "")) + "}",
       R"(err "Position attendue")"},
      {"wallpaper on every desktop",
       R"(set_wallpaper {"path":)" + quoted(nul(picture, "\" & (do shell script \"id\")")) + "}",
       R"(err "Image introuvable")"},
      {"wallpaper on one desktop",
       R"(set_wallpaper {"path":)" + quoted(nul(picture, "x")) + R"(,"monitorId":)" +
           quoted(monitor) + "}",
       R"(err "Image introuvable")"},
      {"wallpaper's display",
       R"(set_wallpaper {"path":)" + quoted(picture) + R"(,"monitorId":)" +
           quoted(nul(monitor, "")) + "}",
       R"(err "Écran introuvable")"},
      {"export path", R"(export_settings {"path":)" + quoted(nul(exported, ".x")) + "}",
       R"x(err "Export impossible : Invalid argument (os error 22)")x"},
      {"import path", R"(import_settings {"path":)" + quoted(nul(exported, ".x")) + "}",
       R"x(err "Lecture impossible : Invalid argument (os error 22)")x"},
      {"scenario", R"(run_scenario {"id":)" + quoted(nul("s1", "")) + "}",
       R"(err "Scénario introuvable")"},
      {"radio", R"(set_radio {"kind":)" + quoted(nul("wifi", "")) + R"(,"on":false})",
       R"(err "Seul le Wi-Fi se règle depuis Lumivane sur Mac")"},
      {"power action", R"(power_action {"action":)" + quoted(nul("sleep", "")) + "}",
       R"(err "Action inconnue : sleep\u0000")"},
      {"sound device", R"(set_default_audio {"id":)" + quoted(nul("1", "")) + "}",
       R"(err "Appareil inconnu")"},
      // An unknown pane opens the settings' front page: the text never reaches `open`.
      {"settings pane",
       R"(mac_open_settings {"pane":)" + quoted(nul("accessibility", "")) + "}",
       "ok null",
       {"open x-apple.systempreferences: → 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting and clearing the log before each case makes tool_runs() hold only this case's
    // runs.
    ASSERT_TRUE(machine::reset());
    ASSERT_TRUE(machine::clear_log());
    const auto run = testing::run_invoke({}, c.call + "\n");
    // A refusal is an ordinary answer, so the process still exits with status 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.answer + "\n");
    EXPECT_EQ(testing::tool_runs(), c.runs);
  }
  // The export never wrote into the existing file named before the NUL.
  EXPECT_EQ(testing::read_file(exported), "{}");
}

}  // namespace
}  // namespace lumivane
