// The power, Trash, Finder and Dock, permission and Wi-Fi commands through lumivane-invoke: one
// table from a command to the stand-in tools' runs and the answer, and keep-awake without
// `caffeinate`.
#include "tests/common/invoke.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "tests/common/temp_home.hpp"
#include "tests/common/tool_runs.hpp"

namespace lumivane {
namespace {

namespace machine = mac::machine;
using Document = machine::Document;

// The exact text expected in the answer when macOS refuses Automation for an application; the
// "trash refused" row wraps it in err and quotes, so any change to that wording breaks the row.
const std::string automation_refused =
    "macOS demande ton accord : Réglages Système › Confidentialité et sécurité › "
    "Automatisation › autorise Lumivane";

using testing::tool_runs;

// Reads one value of the machine by JSON pointer from a fresh snapshot; a failed snapshot is
// recorded as a non-fatal failure and gives an empty Document, so the caller's comparison fails
// instead of dereferencing an error.
Document state(const std::string& pointer) {
  auto doc = machine::snapshot();
  EXPECT_TRUE(doc) << doc.error();
  return doc ? (*doc)->at(Document::json_pointer(pointer)) : Document();
}

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed update is recorded
// while the calling row goes on and its own checks report what differs.
void change(const std::function<void(Document&)>& edit) { ASSERT_TRUE(machine::update(edit)); }

// Marks the application's Automation permission as refused; the rows show osascript aimed at that
// application then exiting with 1.
void refuse(const std::string& application) {
  change([&](Document& doc) { doc["permissions"]["automation"][application] = false; });
}

// Registers a tool_fails fault for "tool.<name>", which the rows show as exit status 1; stderr is
// attached only when given, and the err answer carries it without its trailing newline, as with
// "pmset: no permission".
void fail_tool(const std::string& tool, const std::string& stderr_text = "") {
  Document fault = {{"call", "tool." + tool}, {"kind", "tool_fails"}};
  if (!stderr_text.empty()) fault["stderr"] = stderr_text;
  ASSERT_TRUE(machine::add_fault(fault));
}

// One row: setup edits the machine after reset and log clearing, call is sent as one input line,
// answer is the whole output line without its newline, and runs lists every tool run in order as
// "tool args → exit status".
struct Case {
  std::string what;
  std::function<void()> setup;
  std::string call;
  std::string answer;
  std::vector<std::string> runs;
  // A fact of the machine afterwards: pointer and value.
  std::string pointer = {};
  // Compared with the value at pointer only when pointer is non-empty; rows that end at runs leave
  // both defaulted and check no machine fact.
  Document value = {};
};

TEST(SystemCommands, EachCommandRunsItsToolsAndAnswers) {
  const auto nothing = [] {};
  const std::string settings_base = "x-apple.systempreferences:";
  // Expected URLs are built from these two parts, for example privacy + "Automation" for the
  // automation pane, while an unknown pane opens settings_base alone.
  const std::string privacy = settings_base + "com.apple.preference.security?Privacy_";
  // Rows worth noting: action and pane names match case-sensitively, so "Lock" runs nothing and
  // "Accessibility" opens the bare URL; a refused lock falls back to pmset displaysleepnow and
  // still answers ok null; killall exiting 1 still answers ok null; "radio off" lists the ports
  // twice, to find the device and to report the list after switching; a failed listing answers an
  // empty list, not an error.
  const std::vector<Case> cases = {
      {"lock",
       nothing,
       R"(power_action {"action":"lock"})",
       "ok null",
       {"osascript -e " + std::string(R"(tell application "System Events" to keystroke "q" )") +
        "using {control down, command down} → 0"},
       "/session/state",
       "locked"},
      {"logoff",
       nothing,
       R"(power_action {"action":"logoff"})",
       "ok null",
       {R"(osascript -e tell application "System Events" to log out → 0)"},
       "/session/state",
       "logged_out"},
      {"restart",
       nothing,
       R"(power_action {"action":"restart"})",
       "ok null",
       {R"(osascript -e tell application "System Events" to restart → 0)"},
       "/session/state",
       "restarting"},
      {"shutdown",
       nothing,
       R"(power_action {"action":"shutdown"})",
       "ok null",
       {R"(osascript -e tell application "System Events" to shut down → 0)"},
       "/session/state",
       "shut_down"},
      {"sleep",
       nothing,
       R"(power_action {"action":"sleep"})",
       "ok null",
       {"pmset sleepnow → 0"},
       "/power/sleep_count",
       1},
      {"hibernate",
       nothing,
       R"(power_action {"action":"hibernate"})",
       "ok null",
       {"pmset sleepnow → 0"},
       "/power/sleep_count",
       1},
      {"capital",
       nothing,
       R"(power_action {"action":"Lock"})",
       R"(err "Action inconnue : Lock")",
       {},
       "/session/state",
       "active"},
      {"empty", nothing, R"(power_action {"action":""})", R"(err "Action inconnue : ")", {}},
      {"lock refused",
       [] { refuse("System Events"); },
       R"(power_action {"action":"lock"})",
       "ok null",
       {"osascript -e " + std::string(R"(tell application "System Events" to keystroke "q" )") +
            "using {control down, command down} → 1",
        "pmset displaysleepnow → 0"},
       "/power/displays_asleep",
       true},
      {"lock and pmset refused",
       [] {
         // Both paths refused: osascript exits 1, the pmset fallback exits 1 too, its stderr
         // becomes the error and the session stays active.
         refuse("System Events");
         fail_tool("pmset", "pmset: no permission\n");
       },
       R"(power_action {"action":"lock"})",
       R"(err "pmset: no permission")",
       {"osascript -e " + std::string(R"(tell application "System Events" to keystroke "q" )") +
            "using {control down, command down} → 1",
        "pmset displaysleepnow → 1"},
       "/session/state",
       "active"},
      {"trash",
       nothing,
       "empty_recycle_bin",
       "ok null",
       {R"(osascript -e tell application "Finder" to empty trash → 0)"},
       "/trash/items",
       0},
      {"trash refused",
       [] { refuse("Finder"); },
       "empty_recycle_bin",
       "err \"" + automation_refused + "\"",
       {R"(osascript -e tell application "Finder" to empty trash → 1)"},
       "/trash/items",
       3},
      {"finder", nothing, "restart_explorer", "ok null", {"killall Finder → 0"}},
      {"dock", nothing, "restart_dock", "ok null", {"killall Dock → 0"}},
      {"no dock",
       [] {
         change([](Document& doc) {
           auto& apps = doc["applications"];
           // Walks backwards so erase(i) only shifts entries already visited; i-- > 0 starts at
           // size-1, ends after 0, and makes no pass on an empty array.
           for (std::size_t i = apps.size(); i-- > 0;) {
             if (apps[i].value("process_name", "") == "Dock") apps.erase(i);
           }
         });
       },
       "restart_dock",
       "ok null",
       {"killall Dock → 1"}},
      {"finder not started",
       [] { fail_tool("killall", "killall: cannot run\n"); },
       "restart_explorer",
       "ok null",
       {"killall Finder → 1"}},
      {"accessibility pane",
       nothing,
       R"(mac_open_settings {"pane":"accessibility"})",
       "ok null",
       {"open " + privacy + "Accessibility → 0"},
       "/system_settings/last_url",
       privacy + "Accessibility"},
      {"automation pane",
       nothing,
       R"(mac_open_settings {"pane":"automation"})",
       "ok null",
       {"open " + privacy + "Automation → 0"},
       "/system_settings/last_url",
       privacy + "Automation"},
      {"capital pane",
       nothing,
       R"(mac_open_settings {"pane":"Accessibility"})",
       "ok null",
       {"open " + settings_base + " → 0"},
       "/system_settings/last_url",
       settings_base},
      {"empty pane",
       nothing,
       R"(mac_open_settings {"pane":""})",
       "ok null",
       {"open " + settings_base + " → 0"},
       "/system_settings/last_url",
       settings_base},
      {"open fails",
       [] { fail_tool("open"); },
       R"(mac_open_settings {"pane":"automation"})",
       R"(err "open a échoué")",
       {"open " + privacy + "Automation → 1"}},
      {"trusted, prompt",
       nothing,
       R"(mac_accessibility {"prompt":true})",
       "ok true",
       {},
       "/permissions/accessibility_prompts",
       0},
      {"untrusted, no prompt",
       [] { change([](Document& doc) { doc["permissions"]["accessibility"] = false; }); },
       R"(mac_accessibility {"prompt":false})",
       "ok false",
       {},
       "/permissions/accessibility_prompts",
       0},
      {"untrusted, prompt",
       [] { change([](Document& doc) { doc["permissions"]["accessibility"] = false; }); },
       R"(mac_accessibility {"prompt":true})",
       "ok false",
       {},
       "/permissions/accessibility_prompts",
       1},
      {"radios",
       nothing,
       "list_radios",
       R"(ok [{"kind":"wifi","name":"Wi-Fi","on":true}])",
       {"networksetup -listallhardwareports → 0", "networksetup -getairportpower en0 → 0"}},
      {"radio off",
       nothing,
       R"(set_radio {"kind":"wifi","on":false})",
       R"(ok [{"kind":"wifi","name":"Wi-Fi","on":false}])",
       {"networksetup -listallhardwareports → 0", "networksetup -setairportpower en0 off → 0",
        "networksetup -listallhardwareports → 0", "networksetup -getairportpower en0 → 0"},
       "/network/hardware_ports/0/power",
       false},
      {"not wifi",
       nothing,
       R"(set_radio {"kind":"bluetooth","on":true})",
       R"(err "Seul le Wi-Fi se règle depuis Lumivane sur Mac")",
       {}},
      {"listing fails",
       [] { fail_tool("networksetup", "boom"); },
       "list_radios",
       "ok []",
       {"networksetup -listallhardwareports → 1"}},
  };
  // Every row resets the machine and clears the log first, so runs compare against this call's
  // tools only and no row's edits leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(machine::reset());
    ASSERT_TRUE(machine::clear_log());
    c.setup();
    auto run = testing::run_invoke({}, c.call + "\n");
    // Status 0 even for err rows: a refused command is reported in the output line, not by the
    // exit status.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.answer + "\n");
    EXPECT_EQ(tool_runs(), c.runs);
    if (!c.pointer.empty()) {
      EXPECT_EQ(state(c.pointer), c.value) << c.pointer;
    }
  }
}

// Erasing port 0, the Wi-Fi port the "radio off" row switches, leaves no Wi-Fi; one process then
// answers three lines: an empty list, the no-Wi-Fi error for kind "wifi", and the Wi-Fi-only error
// for "Wi-Fi", since the kind must match exactly.
TEST(SystemCommands, WithoutWifiSetRadioSaysSoAndTheListIsEmpty) {
  ASSERT_TRUE(machine::reset());
  change([](Document& doc) { doc["network"]["hardware_ports"].erase(0); });
  EXPECT_EQ(testing::run_invoke({},
                                "list_radios\nset_radio {\"kind\":\"wifi\",\"on\":true}\n"
                                "set_radio {\"kind\":\"Wi-Fi\",\"on\":true}\n")
                .out,
            "ok []\nerr \"Pas de Wi-Fi sur ce Mac\"\n"
            "err \"Seul le Wi-Fi se règle depuis Lumivane sur Mac\"\n");
}

// A copy of lumivane-invoke beside a mac-tools folder holding every stand-in but caffeinate.
TEST(SetKeepAwake, WithoutCaffeinateStoresTheWishAndAnnouncesIt) {
  ASSERT_TRUE(machine::reset());
  ASSERT_TRUE(machine::clear_log());
  const testing::TempDir folder("lumivane-no-caffeinate");
  const auto program = folder.path() / "lumivane-invoke";
  // The copy is started from the temporary folder, so it uses the mac-tools folder built there
  // rather than the one beside the real program.
  std::filesystem::copy_file(testing::invoke_program(), program);
  // Resolved to a real path so the links below point at the actual tool files and not at a path
  // relative to the copy.
  const auto tools =
      std::filesystem::canonical(testing::invoke_program().parent_path() / "mac-tools");
  std::filesystem::create_directory(folder.path() / "mac-tools");
  // Links every entry of the real folder except caffeinate, so that tool alone is absent for the
  // copy.
  for (const auto& tool : std::filesystem::directory_iterator(tools)) {
    if (tool.path().filename() == "caffeinate") continue;
    std::filesystem::create_symlink(std::filesystem::canonical(tool.path()),
                                    folder.path() / "mac-tools" / tool.path().filename());
  }

  const auto run =
      testing::run_invoke_program(program, {}, "set_keep_awake {\"on\":true}\nget_settings\n");
  EXPECT_EQ(run.status, 0);
  // The set_keep_awake line yields two lines, the settings-changed event before its ok null, and
  // get_settings answers last.
  EXPECT_TRUE(run.out.starts_with("event settings-changed null\nok null\nok {")) << run.out;
  // rfind finds the get_settings answer, and substr skips the three characters of "ok " to leave
  // the JSON object.
  const auto settings_line = run.out.rfind("ok {");
  ASSERT_NE(settings_line, std::string::npos) << run.out;
  const auto settings = nlohmann::json::parse(run.out.substr(settings_line + 3));
  EXPECT_EQ(settings["power"]["keepAwake"], true);
  // Checks that no logged tool run starts with caffeinate.
  for (const auto& line : tool_runs()) EXPECT_FALSE(line.starts_with("caffeinate")) << line;
}

}  // namespace
}  // namespace lumivane
