/*
 * Tests each emulated macOS command-line tool the program runs, through the ToolsTest fixture. The
 * fixture gives each test a fresh machine in a temporary home. run_program, run_osascript and
 * spawn_program invoke the tools, and state() and logged() read back the machine and the log of
 * runs. A test drives a tool, compares its output or error text with what the real tool prints,
 * and checks the state it changed. Other tests check that quotes, shell and script text pass
 * through arguments as plain data. Keep-awake tests poll long-lived children with eventually(),
 * and failure tests inject faults through emulated-mac.
 */
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/tools/fixture.hpp"

namespace lumivane::tools {
namespace {

using Document = mac::machine::Document;

// Each of these names must resolve inside the tools folder, ahead of any system program with the
// same name.
TEST_F(ToolsTest, MacToolNamesComeFromTheStandInsOnly) {
  // Linux has its own killall, id and open; only the stand-ins may answer to these names.
  for (const char* name : {"killall", "id", "open", "defaults", "osascript", "caffeinate"}) {
    const auto found = find_program(name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->parent_path(), mac::tools_folder()) << name;
  }
  // Names with no emulated tool still resolve through the normal search path.
  EXPECT_EQ(find_program("sh").value_or(""), "/usr/bin/sh");
}

// ---- defaults ---------------------------------------------------------------------------

TEST_F(ToolsTest, DefaultsWritesAndReadsEachTypeAsTheRealToolPrintsIt) {
  // Booleans accept true, NO or Yes in any case and print as 1 or 0. Floats print in their
  // shortest form, so 0 prints as 0 and 0.25 as 0.25.
  struct Case {
    std::string type, value, printed;
  } cases[] = {
      {"-bool", "true", "1"},
      {"-bool", "NO", "0"},
      {"-bool", "Yes", "1"},
      {"-int", "48", "48"},
      {"-int", "-5", "-5"},
      {"-float", "36.7", "36.7"},
      {"-float", "0", "0"},
      {"-float", "0.25", "0.25"},
      {"-string", "Dark", "Dark"},
      {"-string", " spaced ", "spaced"},  // the runner trims what it reads
  };
  // Each case writes key k and reads it straight back. SCOPED_TRACE names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.value);
    EXPECT_EQ(show(run_program("defaults", {"write", "com.apple.dock", "k", c.type, c.value})),
              ok(""));
    EXPECT_EQ(show(run_program("defaults", {"read", "com.apple.dock", "k"})), ok(c.printed));
  }
  // The stored types are what macOS stores: a float stays a float, also when it is whole.
  run_program("defaults", {"write", "com.apple.dock", "autohide-delay", "-float", "0"});
  run_program("defaults", {"write", "com.apple.dock", "tilesize", "-int", "36"});
  run_program("defaults", {"write", "com.apple.dock", "autohide", "-bool", "true"});
  const Document dock = state()["preferences"]["com.apple.dock"];
  EXPECT_TRUE(dock["autohide-delay"].is_number_float());
  EXPECT_TRUE(dock["tilesize"].is_number_integer());
  EXPECT_EQ(dock["autohide"], true);
}

TEST_F(ToolsTest, DefaultsReportsAMissingKeyAndDeletes) {
  // A fresh machine starts with tilesize 48.
  EXPECT_EQ(show(run_program("defaults", {"read", "com.apple.dock", "tilesize"})), ok("48"));
  // A missing key and a missing domain give the same message.
  EXPECT_EQ(show(run_program("defaults", {"read", "com.apple.dock", "no-such-key"})),
            failed("The domain/default pair of (com.apple.dock, no-such-key) does not exist"));
  EXPECT_EQ(show(run_program("defaults", {"read", "com.example.none", "x"})),
            failed("The domain/default pair of (com.example.none, x) does not exist"));
  EXPECT_EQ(show(run_program("defaults", {"delete", "com.apple.dock", "tilesize"})), ok(""));
  EXPECT_FALSE(run_program("defaults", {"read", "com.apple.dock", "tilesize"}));
  // The second delete reports the domain as not found, even though the domain still holds other
  // keys.
  EXPECT_EQ(show(run_program("defaults", {"delete", "com.apple.dock", "tilesize"})),
            failed("Domain (com.apple.dock) not found.\nDefaults have not been changed."));
  // -int refuses a fractional value, and read with no domain fails.
  EXPECT_FALSE(run_program("defaults", {"write", "com.apple.dock", "tilesize", "-int", "4.5"}));
  EXPECT_FALSE(run_program("defaults", {"read"}));
}

TEST_F(ToolsTest, ArgumentsArriveWholeAndAreLoggedExactly) {
  // The values cover quotes, a line break, shell substitution, a 60000-character argument,
  // non-ASCII text and the empty string. Each must reach the state and the log byte for byte.
  const std::vector<std::string> values = {
      "it's \"quoted\"",       "two\nlines",       "$(touch pwned) `id` ; rm -rf ~",
      std::string(60000, 'x'), "Réglages › Écran", ""};
  for (const std::string& value : values) {
    const std::vector<std::string> args = {"write", "com.apple.screencapture", "location",
                                           "-string", value};
    ASSERT_TRUE(run_program("defaults", args));
    EXPECT_EQ(state()["preferences"]["com.apple.screencapture"]["location"], value);
    EXPECT_EQ(logged("defaults").back(), args);
  }
  // No file named pwned exists, so no shell ran the substitution in the value.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // The last write, of the empty string, must still succeed with status 0.
  const auto entry = mac::machine::read_log().back();
  EXPECT_EQ(entry["status"], 0);
}

// ---- osascript --------------------------------------------------------------------------

TEST_F(ToolsTest, OsascriptRunsTheSystemEventsStatements) {
  // Every System Events statement starts with this 36-character prefix.
  const std::string se = "tell application \"System Events\" to ";
  ASSERT_TRUE(run_osascript(se + "tell appearance preferences to set dark mode to true"));
  EXPECT_EQ(state()["preferences"]["NSGlobalDomain"]["AppleInterfaceStyle"], "Dark");
  ASSERT_TRUE(run_osascript(se + "tell appearance preferences to set dark mode to false"));
  // Turning dark mode off removes AppleInterfaceStyle instead of storing a light value.
  EXPECT_FALSE(state()["preferences"]["NSGlobalDomain"].contains("AppleInterfaceStyle"));
  ASSERT_TRUE(run_osascript(se + "tell dock preferences to set autohide menu bar to true"));
  EXPECT_EQ(state()["preferences"]["NSGlobalDomain"]["_HIHideMenuBar"], true);

  // Each session statement prints nothing and moves the session to the paired state.
  const std::pair<std::string, std::string> sessions[] = {
      {"keystroke \"q\" using {control down, command down}", "locked"},
      {"log out", "logged_out"},
      {"restart", "restarting"},
      {"shut down", "shut_down"},
  };
  for (const auto& [statement, session] : sessions) {
    EXPECT_EQ(show(run_osascript(se + statement)), ok("")) << statement;
    EXPECT_EQ(state()["session"]["state"], session);
  }
  // 84 is the 36-character prefix plus the 48-character keystroke statement.
  EXPECT_EQ((se + sessions[0].first).size(), 84u);

  // Emptying the trash goes through Finder and leaves the item count at 0.
  ASSERT_TRUE(run_osascript("tell application \"Finder\" to empty trash"));
  EXPECT_EQ(state()["trash"]["items"], 0);
}

TEST_F(ToolsTest, OsascriptGetsAndSetsDesktopPictures) {
  const std::string get = "tell application \"System Events\" to get picture of every desktop";
  // 64 is the 36-character prefix plus the 28 characters of get picture of every desktop.
  ASSERT_EQ(get.size(), 64u);
  // Both displays' pictures come back in display order, joined by a comma and a space.
  EXPECT_EQ(show(run_osascript(get)),
            ok("/System/Library/Desktop Pictures/Sequoia.heic, /System/Library/Desktop "
               "Pictures/Sequoia Sunrise.heic"));

  // Paths holding quotes, backslashes, line breaks and script text arrive as data.
  const std::string paths[] = {
      "/Users/camille/Images/plage.jpg",
      R"(/tmp/a"; do shell script "touch /tmp/pwned"; ".jpg)",
      R"(/tmp/back\slash\" and \\ "quote.png)",
      "/tmp/two\nlines -- (* not a comment *).heic",
  };
  // Desktop 2 is the second display, displays[1]. Every desktop then sets both displays.
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ASSERT_EQ(show(run_osascript("tell application \"System Events\" to tell desktop 2 to set "
                                 "picture to " +
                                 applescript_literal(path))),
              ok(""));
    EXPECT_EQ(state()["displays"][1]["desktop_picture"], path);
    ASSERT_TRUE(run_osascript(
        "tell application \"System Events\" to tell every desktop to set picture to " +
        applescript_literal(path)));
    EXPECT_EQ(state()["displays"][0]["desktop_picture"], path);
    EXPECT_EQ(state()["displays"][1]["desktop_picture"], path);
  }
  // No file named pwned exists, so no script text inside a path was run.
  EXPECT_FALSE(std::filesystem::exists("/tmp/pwned"));

  // The machine has two displays, so desktop 3 fails. The range 0:77 covers the whole 77-character
  // script.
  EXPECT_EQ(show(run_osascript("tell application \"System Events\" to tell desktop 3 to set "
                               "picture to \"/x.png\"")),
            failed("0:77: execution error: System Events got an error: Can’t get desktop 3. "
                   "Invalid index. (-1719)"));
}

TEST_F(ToolsTest, OsascriptRefusesAnyOtherScriptAsASyntaxError) {
  // Only the exact accepted statements run. Anything else, including the empty script, must be a
  // syntax error whose code begins with -27.
  const std::string scripts[] = {
      "do shell script \"touch /tmp/pwned\"",
      "tell application \"System Events\" to do shell script \"touch /tmp/pwned\"",
      // A path spliced without escaping ends the string early: the rest is not a statement.
      "tell application \"System Events\" to tell every desktop to set picture to "
      "\"/tmp/a\"; do shell script \"touch /tmp/pwned\"; \".jpg\"",
      "tell application \"System Events\" to tell appearance preferences to set dark mode to "
      "true\ndo shell script \"touch /tmp/pwned\"",
      "tell application \"Finder\" to tell appearance preferences to set dark mode to true",
      "tell application \"System Events\" to set picture to \"unterminated",
      "tell application \"System Events\" to set picture to \"\\q\"",
      "",
  };
  // Taken before the scripts run, so the checks below prove no rejected script changed preferences
  // or displays.
  const Document before = state();
  for (const std::string& script : scripts) {
    const auto result = run_osascript(script);
    ASSERT_FALSE(result) << script;
    const std::string& text = result.error().text;
    EXPECT_NE(text.find("syntax error: "), std::string::npos) << text;
    EXPECT_NE(text.find("(-27"), std::string::npos) << text;
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/pwned"));
  EXPECT_EQ(state()["preferences"], before["preferences"]);
  EXPECT_EQ(state()["displays"], before["displays"]);
}

// With Automation refused for System Events, plain osascript fails with -1743. run_osascript marks
// the same text as refused. Finder is still allowed, and the preferences stay as they were.
TEST_F(ToolsTest, OsascriptAnswersTheAutomationRefusal) {
  const std::string dark =
      "tell application \"System Events\" to tell appearance preferences to set dark mode to true";
  ASSERT_TRUE(emulated_mac({"refuse", "automation", "System Events"}));
  const Document before = state()["preferences"];
  const auto refused = run_program("osascript", {"-e", dark});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("(-1743)"), std::string::npos);
  EXPECT_EQ(show(run_osascript(dark)), "refused: " + refused.error());
  EXPECT_TRUE(run_osascript("tell application \"Finder\" to empty trash"));  // Finder still may
  EXPECT_EQ(state()["preferences"], before);

  ASSERT_TRUE(emulated_mac({"grant", "automation", "System Events"}));
  // --times 1 makes only the next osascript run refused; the following run succeeds.
  ASSERT_TRUE(emulated_mac({"fail", "osascript", "--automation-refused", "--times", "1"}));
  EXPECT_TRUE(show(run_osascript(dark)).starts_with("refused: "));
  EXPECT_EQ(show(run_osascript(dark)), ok(""));
}

// ---- killall, pmset ---------------------------------------------------------------------

TEST_F(ToolsTest, KillallRestartsSystemProcessesAndEndsOthers) {
  // pid_of returns the pid of the first application with that process name, or null when none is
  // running.
  const auto pid_of = [&](const std::string& process) -> Document {
    const Document doc = state();
    for (const auto& app : doc["applications"]) {
      if (app["process_name"] == process) return app["pid"];
    }
    return nullptr;
  };
  const Document dock = pid_of("Dock");
  ASSERT_TRUE(dock.is_number());
  EXPECT_EQ(show(run_program("killall", {"Dock"})), ok(""));
  EXPECT_TRUE(pid_of("Dock").is_number());
  // The Dock comes back under a new pid after it is killed.
  EXPECT_NE(pid_of("Dock"), dock);  // started again by the system

  EXPECT_EQ(show(run_program("killall", {"TextEdit"})), ok(""));
  EXPECT_TRUE(pid_of("TextEdit").is_null());
  // TextEdit is not restarted, so a second killall finds nothing. Matching is case-sensitive, so
  // dock matches nothing either.
  EXPECT_EQ(show(run_program("killall", {"TextEdit"})),
            failed("No matching processes belonging to you were found"));
  EXPECT_EQ(show(run_program("killall", {"dock"})),
            failed("No matching processes belonging to you were found"));
}

TEST_F(ToolsTest, PmsetSleepsTheDisplaysOrTheMac) {
  // displaysleepnow counts one display sleep and marks the displays asleep. sleepnow prints
  // Sleeping now... and counts one system sleep.
  EXPECT_EQ(show(run_program("pmset", {"displaysleepnow"})), ok(""));
  EXPECT_EQ(state()["power"]["display_sleep_count"], 1);
  EXPECT_EQ(state()["power"]["displays_asleep"], true);
  EXPECT_EQ(show(run_program("pmset", {"sleepnow"})), ok("Sleeping now..."));
  EXPECT_EQ(state()["power"]["sleep_count"], 1);
  // displaysleep without a value fails, and the display sleep count stays at 1.
  EXPECT_FALSE(run_program("pmset", {"displaysleep"}));
  EXPECT_EQ(state()["power"]["display_sleep_count"], 1);
}

// ---- networksetup -----------------------------------------------------------------------

TEST_F(ToolsTest, NetworksetupListsPortsAndSwitchesWifiPower) {
  const auto listing = run_program("networksetup", {"-listallhardwareports"});
  ASSERT_TRUE(listing);
  // The Wi-Fi port on en0 is listed first, and ports are separated by a blank line.
  EXPECT_TRUE(listing->starts_with("Hardware Port: Wi-Fi\nDevice: en0\nEthernet Address: "))
      << *listing;
  EXPECT_NE(listing->find("\n\nHardware Port: Thunderbolt Bridge\nDevice: bridge0\n"),
            std::string::npos);

  EXPECT_EQ(show(run_program("networksetup", {"-getairportpower", "en0"})),
            ok("Wi-Fi Power (en0): On"));
  EXPECT_EQ(show(run_program("networksetup", {"-setairportpower", "en0", "off"})), ok(""));
  EXPECT_EQ(show(run_program("networksetup", {"-getairportpower", "en0"})),
            ok("Wi-Fi Power (en0): Off"));
  // Turning Wi-Fi off is stored on the first hardware port.
  EXPECT_EQ(state()["network"]["hardware_ports"][0]["power"], false);
  EXPECT_TRUE(run_program("networksetup", {"-setairportpower", "en0", "on"}));
  EXPECT_EQ(show(run_program("networksetup", {"-setairportpower", "bridge0", "on"})),
            failed("bridge0 is not a Wi-Fi interface.\n** Error: Error obtaining wireless "
                   "information."));

  // A Mac without Wi-Fi lists no such port.
  ASSERT_TRUE(emulated_mac({"set", "/network/hardware_ports", R"([{"port": "Ethernet",
      "device": "en0", "address": "a8:20:66:01:02:03"}])"}));
  const auto wired = run_program("networksetup", {"-listallhardwareports"});
  ASSERT_TRUE(wired);
  EXPECT_EQ(wired->find("Wi-Fi"), std::string::npos);
  EXPECT_FALSE(run_program("networksetup", {"-getairportpower", "en0"}));
}

// ---- sw_vers, scutil, id, ioreg ---------------------------------------------------------

TEST_F(ToolsTest, SystemFactsComeFromTheMachine) {
  // These answers come from the default machine state. HostName is unset there, so scutil fails
  // with not set.
  EXPECT_EQ(show(run_program("sw_vers", {"-productVersion"})), ok("15.5"));
  EXPECT_EQ(show(run_program("sw_vers", {"-buildVersion"})), ok("24F74"));
  EXPECT_EQ(show(run_program("scutil", {"--get", "ComputerName"})), ok("MacBook Pro de Camille"));
  EXPECT_EQ(show(run_program("scutil", {"--get", "HostName"})), failed("HostName: not set"));
  EXPECT_EQ(show(run_program("id", {"-F"})), ok("Camille Martin"));
  EXPECT_EQ(show(run_program("id", {"-un"})), ok("camille"));

  // set takes a JSON value, so string values carry their own quotes. An empty full name makes id
  // -F succeed with empty output.
  ASSERT_TRUE(emulated_mac({"set", "/system/product_version", "\"26.0\""}));
  ASSERT_TRUE(emulated_mac({"set", "/system/user/full_name", "\"\""}));
  EXPECT_EQ(show(run_program("sw_vers", {"-productVersion"})), ok("26.0"));
  EXPECT_EQ(show(run_program("id", {"-F"})), ok(""));  // succeeds with nothing
}

TEST_F(ToolsTest, IoregListsThePlatformUuidAsTheRegistryDoes) {
  const auto listing = run_program("ioreg", {"-rd1", "-c", "IOPlatformExpertDevice"});
  ASSERT_TRUE(listing);
  std::string uuid_line;
  std::istringstream lines(*listing);
  // Keeps the first line that mentions IOPlatformUUID and compares it whole, indentation included.
  for (std::string line; std::getline(lines, line);) {
    if (line.find("IOPlatformUUID") != std::string::npos) {
      uuid_line = line;
      break;
    }
  }
  EXPECT_EQ(uuid_line, "    \"IOPlatformUUID\" = \"8C1F7B0E-3A4D-4E6F-9A1B-2C3D4E5F6A7B\"");
  // The listing must begin with the device's root entry line.
  EXPECT_TRUE(listing->starts_with("+-o MacBookPro18,3  <class IOPlatformExpertDevice,"));
}

// ---- open -------------------------------------------------------------------------------

TEST_F(ToolsTest, OpenShowsSettingsPanesAndPages) {
  const std::string pane =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
  EXPECT_EQ(show(run_program("open", {pane})), ok(""));
  // A settings pane URL is recorded as the last URL shown.
  EXPECT_EQ(state()["system_settings"]["last_url"], pane);
  EXPECT_EQ(show(run_program("open",
                             {"https://lumivane.example/telechargement/lumivane?platform=macos"})),
            ok(""));
  // A web page URL is logged with exactly the argument given.
  EXPECT_EQ(
      logged("open").back(),
      std::vector<std::string>{"https://lumivane.example/telechargement/lumivane?platform=macos"});
  // An unknown scheme fails, a missing file fails with the tool's message, and no argument at all
  // fails.
  EXPECT_FALSE(run_program("open", {"nosuchscheme:thing"}));
  EXPECT_EQ(show(run_program("open", {"/nonexistent/file"})),
            failed("The file /nonexistent/file does not exist."));
  EXPECT_FALSE(run_program("open", {}));
}

// ---- caffeinate -------------------------------------------------------------------------

bool eventually(const std::function<bool()>& condition) {
  // Polls up to 400 times, 50 ms apart, so about 20 seconds, before giving up.
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(ToolsTest, CaffeinateHoldsUntilTheWatchedProcessEnds) {
  // A 600-second sleep gives caffeinate a process to watch through -w.
  auto watched = spawn_program("sleep", {"600"});
  ASSERT_TRUE(watched);
  const std::vector<std::string> args = {"-d", "-i", "-w", std::to_string(watched->pid())};
  auto caffeinate = spawn_program("caffeinate", args);
  ASSERT_TRUE(caffeinate);
  // Holding only when there is exactly one keep-awake entry, and it records caffeinate's pid, its
  // arguments and the watched pid.
  const auto holding = [&] {
    const Document entries = state()["keep_awake"];
    return entries.size() == 1 && entries[0]["pid"] == caffeinate->pid() &&
           entries[0]["args"] == args && entries[0]["watch_pid"] == watched->pid();
  };
  EXPECT_TRUE(eventually(holding));
  // The caffeinate run is logged exactly once, with its exact arguments.
  EXPECT_EQ(logged("caffeinate"), std::vector<std::vector<std::string>>{args});

  // Once the watched process dies, caffeinate must exit with status 0 and remove its own entry.
  watched->kill(SIGKILL);
  ASSERT_TRUE(watched->wait());
  const auto status = caffeinate->wait();  // ends by itself
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(state()["keep_awake"].empty());
}

TEST_F(ToolsTest, CaffeinateKilledOutrightIsSkippedAndSweptAway) {
  // Watches the test process itself, which stays alive, so this caffeinate never ends on its own.
  auto first = spawn_program("caffeinate", {"-d", "-i", "-w", std::to_string(::getpid())});
  ASSERT_TRUE(first);
  ASSERT_TRUE(eventually([&] { return state()["keep_awake"].size() == 1; }));
  // SIGKILL gives caffeinate no chance to remove its entry, so a leftover entry stays in the
  // state.
  first->kill(SIGKILL);
  ASSERT_TRUE(first->wait());
  auto second = spawn_program("caffeinate", {"-d", "-i", "-w", std::to_string(::getpid())});
  ASSERT_TRUE(second);
  // The second caffeinate must drop the leftover entry and leave just its own.
  EXPECT_TRUE(eventually([&] {
    const Document entries = state()["keep_awake"];
    return entries.size() == 1 && entries[0]["pid"] == second->pid();
  }));
  second->kill(SIGTERM);  // ends cleanly and removes itself
  ASSERT_TRUE(second->wait());
  EXPECT_TRUE(state()["keep_awake"].empty());
}

// ---- injected failures ------------------------------------------------------------------

TEST_F(ToolsTest, InjectedFailuresAnswerAsTheToolWould) {
  // The fault applies only to defaults runs whose arguments include write, and only once. The read
  // does not match, the first write fails with the given stderr and leaves tilesize at 48, and the
  // next write succeeds.
  ASSERT_TRUE(emulated_mac({"fail", "defaults", "--stderr", "Could not write domain", "--status",
                            "3", "--times", "1", "--args", "write"}));
  EXPECT_TRUE(run_program("defaults", {"read", "com.apple.dock", "tilesize"}));  // not matched
  EXPECT_EQ(show(run_program("defaults", {"write", "com.apple.dock", "tilesize", "-int", "30"})),
            failed("Could not write domain"));
  EXPECT_EQ(state()["preferences"]["com.apple.dock"]["tilesize"], 48);
  EXPECT_TRUE(run_program("defaults", {"write", "com.apple.dock", "tilesize", "-int", "30"}));

  // With no --times, the fault repeats on every run. Only stdout is given, so the error text is
  // the same message naming the tool and the injected stdout is not shown.
  ASSERT_TRUE(emulated_mac({"fail", "pmset", "--stdout", "only here"}));
  EXPECT_EQ(show(run_program("pmset", {"displaysleepnow"})), failed("pmset a échoué"));
  EXPECT_EQ(show(run_program("pmset", {"displaysleepnow"})), failed("pmset a échoué"));
  // The failed run is logged with status 1.
  const auto entry = mac::machine::read_log().back();
  EXPECT_EQ(entry["tool"], "pmset");
  EXPECT_EQ(entry["status"], 1);
  // clear-faults lets pmset succeed again.
  ASSERT_TRUE(emulated_mac({"clear-faults"}));
  EXPECT_TRUE(run_program("pmset", {"displaysleepnow"}));

  // A keep-awake child that cannot start.
  ASSERT_TRUE(emulated_mac({"fail", "caffeinate"}));
  auto caffeinate = spawn_program("caffeinate", {"-d", "-i", "-w", std::to_string(::getpid())});
  ASSERT_TRUE(caffeinate);
  const auto status = caffeinate->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
}

}  // namespace
}  // namespace lumivane::tools
