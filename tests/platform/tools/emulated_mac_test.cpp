/*
 * Tests the emulated-mac control program, run through ToolsTest::emulated_mac against a fresh
 * emulated machine in a temporary home. Each test checks the program's stdout or error text, then
 * reads the machine back with state() to see what the command changed. The commands covered are
 * the help listing, reading the state whole or by JSON pointer, changing focus, windows, displays,
 * permissions, faults and preferences, and reading or clearing the log of other tool runs.
 */
#include <sstream>

#include "foundation/json/parse.hpp"
#include "tests/platform/tools/fixture.hpp"

namespace lumivane::tools {
namespace {

using Document = mac::machine::Document;

// Parses a successful run's output as JSON. A failed run or unparsable text records a test failure
// and yields a null Document, so the caller's comparisons fail instead of reading a missing value.
Document parsed(const Result& result) {
  EXPECT_TRUE(result) << result.error();
  if (!result) return nullptr;
  auto value = json::parse_arguments(*result);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : Document();
}

// Help must name every command. An unknown command fails with an error naming it.
TEST_F(ToolsTest, EmulatedMacHelpListsEveryCommand) {
  const auto help = emulated_mac({"help"});
  ASSERT_TRUE(help);
  for (const char* command :
       {"state", "set", "reset", "focus", "move-window", "add-display", "remove-display",
        "grant accessibility", "refuse automation", "fail", "fault", "clear-faults", "log"}) {
    EXPECT_NE(help->find(command), std::string::npos) << command;
  }
  const auto unknown = emulated_mac({"frobnicate"});
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("unknown command frobnicate"), std::string::npos);
}

TEST_F(ToolsTest, EmulatedMacStateReadsLikeARealMac) {
  const Document mac = parsed(emulated_mac({"state"}));
  // The state command prints the same document the fixture's snapshot reads directly.
  EXPECT_EQ(mac, state());
  EXPECT_EQ(mac["system"]["product_name"], "macOS");
  ASSERT_GE(mac["displays"].size(), 2u);
  EXPECT_EQ(mac["displays"][0]["builtin"], true);
  std::vector<std::string> processes;
  for (const auto& app : mac["applications"]) processes.push_back(app["process_name"]);
  for (const char* needed : {"Dock", "Finder", "SystemUIServer"}) {
    EXPECT_NE(std::find(processes.begin(), processes.end(), needed), processes.end()) << needed;
  }
  for (const char* domain :
       {"NSGlobalDomain", "com.apple.dock", "com.apple.finder", "com.apple.screencapture"}) {
    EXPECT_TRUE(mac["preferences"].contains(domain)) << domain;
  }
  // A JSON pointer argument prints only that member, here the default tile size 48; a pointer to
  // nothing fails.
  EXPECT_EQ(parsed(emulated_mac({"state", "/preferences/com.apple.dock/tilesize"})), 48);
  EXPECT_FALSE(emulated_mac({"state", "/no/such/member"}));
}

TEST_F(ToolsTest, EmulatedMacDrivesTheMachine) {
  // Focus takes an application name or a numeric pid, and both set frontmost_pid. An unknown name
  // fails.
  ASSERT_TRUE(emulated_mac({"focus", "Safari"}));
  EXPECT_EQ(state()["frontmost_pid"], 1204);
  ASSERT_TRUE(emulated_mac({"focus", "1311"}));
  EXPECT_EQ(state()["frontmost_pid"], 1311);
  EXPECT_FALSE(emulated_mac({"focus", "Nothing"}));

  const Document app = state()["applications"][3];
  const auto window = app["windows"][0]["id"].get<std::int64_t>();
  // The arguments are the window id, then x, y, width and height; the fractional y 20.5 is kept as
  // given.
  ASSERT_TRUE(emulated_mac({"move-window", std::to_string(window), "10", "20.5", "800", "600"}));
  const Document moved = *mac::machine::find_window(state()["applications"][3], window);
  EXPECT_EQ(moved["x"], 10);
  EXPECT_EQ(moved["y"], 20.5);
  EXPECT_EQ(moved["w"], 800);
  EXPECT_EQ(moved["h"], 600);

  // add-display takes the display as JSON and prints the new display's id, which is the id
  // compared on the next lines.
  const auto added = emulated_mac({"add-display", R"({"name": "LG UltraFine", "builtin": true})"});
  ASSERT_TRUE(added);
  const Document displays = state()["displays"];
  ASSERT_EQ(displays.size(), 3u);
  EXPECT_EQ(std::to_string(displays[2]["id"].get<int>()), *added);
  EXPECT_EQ(displays[2]["name"], "LG UltraFine");
  EXPECT_EQ(displays[2]["bounds"]["x"], 4000);  // right of the rightmost display
  ASSERT_TRUE(emulated_mac({"remove-display", *added}));
  EXPECT_EQ(state()["displays"].size(), 2u);
  // The display is already gone, so a second removal fails.
  EXPECT_FALSE(emulated_mac({"remove-display", *added}));

  // refuse and grant flip a permission. Automation permissions are kept per target application.
  ASSERT_TRUE(emulated_mac({"refuse", "accessibility"}));
  EXPECT_EQ(state()["permissions"]["accessibility"], false);
  ASSERT_TRUE(emulated_mac({"grant", "accessibility"}));
  EXPECT_EQ(state()["permissions"]["accessibility"], true);
  ASSERT_TRUE(emulated_mac({"refuse", "automation", "Finder"}));
  EXPECT_EQ(state()["permissions"]["automation"]["Finder"], false);

  ASSERT_TRUE(emulated_mac({"fault", R"({"call": "ax.is_process_trusted", "kind": "error"})"}));
  EXPECT_EQ(state()["faults"].back()["call"], "ax.is_process_trusted");
  // A fault must be a JSON object; an array is refused.
  EXPECT_FALSE(emulated_mac({"fault", "[]"}));
  ASSERT_TRUE(emulated_mac({"clear-faults"}));
  EXPECT_TRUE(state()["faults"].empty());

  // set writes through a JSON pointer, and the defaults tool then reads the new value. reset
  // brings the whole machine back, so tilesize is 48 again.
  ASSERT_TRUE(emulated_mac({"set", "/preferences/com.apple.dock/tilesize", "36.5"}));
  EXPECT_EQ(show(run_program("defaults", {"read", "com.apple.dock", "tilesize"})), ok("36.5"));
  ASSERT_TRUE(emulated_mac({"reset"}));
  EXPECT_EQ(state()["preferences"]["com.apple.dock"]["tilesize"], 48);
}

// The log holds one JSON line for each tool run, failed runs included, with tool, args, status and
// stdout. --clear empties it.
TEST_F(ToolsTest, EmulatedMacShowsTheLogOfToolRuns) {
  ASSERT_TRUE(run_program("sw_vers", {"-productVersion"}));
  EXPECT_FALSE(run_program("killall", {"Nothing"}));
  const auto log = emulated_mac({"log"});
  ASSERT_TRUE(log);
  std::istringstream lines(*log);
  std::vector<Document> entries;
  // Each line is parsed on its own. A line that fails to parse becomes a null entry.
  for (std::string line; std::getline(lines, line);) entries.push_back(parsed(line));
  ASSERT_EQ(entries.size(), 2u);  // emulated-mac itself is not a tool run
  EXPECT_EQ(entries[0]["tool"], "sw_vers");
  EXPECT_EQ(entries[0]["args"], Document::array({"-productVersion"}));
  EXPECT_EQ(entries[0]["status"], 0);
  EXPECT_EQ(entries[0]["stdout"], "15.5\n");
  EXPECT_EQ(entries[1]["tool"], "killall");
  EXPECT_EQ(entries[1]["status"], 1);
  ASSERT_TRUE(emulated_mac({"log", "--clear"}));
  EXPECT_EQ(show(emulated_mac({"log"})), ok(""));
}

}  // namespace
}  // namespace lumivane::tools
