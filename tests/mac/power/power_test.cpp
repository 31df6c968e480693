// Keep-awake's one slot, system information and the Wi-Fi readers, in process, with the
// stand-in tools beside the test program and the emulated Mac under the program's HOME.
#include "src/mac/power/power.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/mac/machine.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/mac/power/keep_awake.hpp"
#include "src/mac/power/system_info.hpp"
#include "src/mac/power/wifi.hpp"
#include "src/mac/scenarios/scenarios.hpp"
#include "src/store/data_file.hpp"
#include "src/store/settings_commands.hpp"
#include "src/store/store.hpp"

namespace lumivane::power {
namespace {

namespace machine = mac::machine;
using scenarios::apply_scenario_actions;

// The processes whose parent is this one, read from /proc.
std::set<pid_t> own_children() {
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid …": the command may hold blanks, the last ")" ends it.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent == ::getpid()) children.insert(std::stoi(name));
  }
  return children;
}

std::vector<std::string> read_command_line(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  for (std::string word; std::getline(file, word, '\0');) words.push_back(word);
  return words;
}

// The child's words. The spawn returns once exec has replaced the child's image, but the new
// image's arguments are in place only a moment later; until then /proc shows none, and a
// loaded machine can keep a child there for a while.
std::vector<std::string> command_line(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto words = read_command_line(pid);
  while (words.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    words = read_command_line(pid);
  }
  return words;
}

// Reaped: no longer a child of this process (a zombie would still be one).
bool reaped(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

class KeepAwake : public ::testing::Test {
 protected:
  void SetUp() override {
    keep_awake(false);
    ASSERT_TRUE(machine::reset());
    ASSERT_TRUE(machine::clear_log());
  }
  void TearDown() override { keep_awake(false); }

  // 50 rounds of four racers started together: even ones `switch_to` a random wish, odd ones
  // save settings holding it. After every round a child runs exactly when the stored value
  // is on.
  void race_against_saves(unsigned seed, const std::function<void(bool)>& switch_to) {
    std::mt19937 random(seed);
    for (int round = 0; round < 50; ++round) {
      std::latch start(4);
      std::vector<std::thread> threads;
      for (int racer = 0; racer < 4; ++racer) {
        const bool on = (random() & 1U) != 0;
        threads.emplace_back([&, racer, on] {
          start.arrive_and_wait();
          if (racer % 2 == 0) {
            switch_to(on);
          } else {
            Settings settings = settings_snapshot();
            settings.power.keep_awake = on;
            (void)apply_settings(app_, settings);
          }
        });
      }
      for (auto& thread : threads) thread.join();
      const bool stored = settings_snapshot().power.keep_awake;
      ASSERT_EQ(keep_awake_child().has_value(), stored) << "round " << round;
      ASSERT_EQ(own_children().size(), stored ? 1U : 0U) << "round " << round;
    }
  }

  shell::FakeApp app_;
};

TEST_F(KeepAwake, OffWithNoChildDoesNothing) {
  keep_awake(false);
  EXPECT_EQ(keep_awake_child(), std::nullopt);
  EXPECT_TRUE(own_children().empty());
  EXPECT_TRUE(machine::read_log().empty());
}

TEST_F(KeepAwake, OnTwiceLeavesOneChildWithExactlyThoseArgumentsAndReapsTheFirst) {
  keep_awake(true);
  const auto first = keep_awake_child();
  ASSERT_TRUE(first);
  keep_awake(true);
  const auto second = keep_awake_child();
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(reaped(*first));
  EXPECT_EQ(own_children(), std::set<pid_t>{*second});
  EXPECT_EQ(command_line(*second),
            (std::vector<std::string>{"caffeinate", "-d", "-i", "-w", std::to_string(::getpid())}));
  keep_awake(false);
  EXPECT_EQ(keep_awake_child(), std::nullopt);
  EXPECT_TRUE(reaped(*second));
  EXPECT_TRUE(own_children().empty());
}

TEST_F(KeepAwake, AChildThatEndedByItselfIsReapedByTheNextSwitch) {
  keep_awake(true);
  const auto child = keep_awake_child();
  ASSERT_TRUE(child);
  ::kill(*child, SIGKILL);  // ended from outside: the slot still holds it
  keep_awake(false);
  EXPECT_TRUE(reaped(*child));
  EXPECT_EQ(keep_awake_child(), std::nullopt);
}

TEST_F(KeepAwake, SetKeepAwakeOffStopsAChildStartedElsewhereAndStoresTheWish) {
  std::vector<std::string> events;
  app_.set_emit_listener([&](std::string_view event, std::string_view payload) {
    events.push_back(std::string(event) + " " + std::string(payload));
  });
  keep_awake(true);  // as setup or a scenario starts it
  const auto child = keep_awake_child();
  ASSERT_TRUE(child);
  update_settings([](Settings& settings) { settings.power.keep_awake = true; });

  set_keep_awake(app_, false);
  EXPECT_EQ(keep_awake_child(), std::nullopt);
  EXPECT_TRUE(reaped(*child));
  EXPECT_FALSE(settings_snapshot().power.keep_awake);
  EXPECT_EQ(events, std::vector<std::string>{"settings-changed null"});

  set_keep_awake(app_, true);
  EXPECT_TRUE(keep_awake_child());
  EXPECT_TRUE(settings_snapshot().power.keep_awake);
}

// set_keep_awake and save_settings racing in 50 rounds of four, each round started together:
// without one turn for both, an apply coming between the switch and the stored value leaves
// them apart, which the check after every round sees.
TEST_F(KeepAwake, InterleavedSwitchesAndSavesEndWithAChildExactlyWhenStoredOn) {
  install_settings_effects({.keep_awake = &keep_awake});
  ASSERT_TRUE(apply_settings(app_, Settings{}));
  race_against_saves(18, [this](bool on) { set_keep_awake(app_, on); });
  install_settings_effects({});
}

Scenario keep_awake_scenario(bool on) {
  Scenario scenario;
  scenario.id = "k";
  scenario.actions.keep_awake = on;
  return scenario;
}

TEST_F(KeepAwake, AScenarioSwitchesTheChildStoresTheWishAndTheWriterSavesIt) {
  update_settings([](Settings& settings) { settings.power.keep_awake = false; });
  EXPECT_TRUE(apply_scenario_actions(keep_awake_scenario(true)).empty());
  const auto child = keep_awake_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(own_children(), std::set<pid_t>{*child});
  EXPECT_TRUE(settings_snapshot().power.keep_awake);
  // The writer's pass comes 1.5 s after the change; the bound only keeps a broken writer from
  // hanging the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<Settings> saved;
  while (std::chrono::steady_clock::now() < give_up) {
    saved = try_load_settings_file(data_path());
    if (saved && saved->power.keep_awake) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->power.keep_awake);

  // Off stops a child started elsewhere, whatever was stored.
  keep_awake(true);
  const auto other = keep_awake_child();
  ASSERT_TRUE(other);
  EXPECT_TRUE(apply_scenario_actions(keep_awake_scenario(false)).empty());
  EXPECT_EQ(keep_awake_child(), std::nullopt);
  EXPECT_TRUE(reaped(*other));
  EXPECT_TRUE(own_children().empty());
  EXPECT_FALSE(settings_snapshot().power.keep_awake);
}

// The same race with a scenario's keep-awake step in place of set_keep_awake.
TEST_F(KeepAwake, InterleavedScenariosAndSavesEndWithAChildExactlyWhenStoredOn) {
  install_settings_effects({.keep_awake = &keep_awake});
  ASSERT_TRUE(apply_settings(app_, Settings{}));
  race_against_saves(23, [](bool on) { (void)apply_scenario_actions(keep_awake_scenario(on)); });
  install_settings_effects({});
}

TEST(OsName, ReadsTheMajorVersionStrictly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"15.5", "macOS Sequoia"},
      {"26.0", "macOS Tahoe"},
      {"11.7.10", "macOS Big Sur"},
      {"12.1", "macOS Monterey"},
      {"13.6", "macOS Ventura"},
      {"14.0", "macOS Sonoma"},
      {"15", "macOS Sequoia"},
      {"+15.1", "macOS Sequoia"},
      {"10.15.7", "macOS"},
      {"16.0", "macOS"},
      {"25.1", "macOS"},
      {"-15", "macOS"},
      {"", "macOS"},
      {"+", "macOS"},
      {"++15", "macOS"},
      {"15a.1", "macOS"},
      {"abc", "macOS"},
      {" 15", "macOS"},
      {"4294967296", "macOS"},
      {"4294967311.0", "macOS"},
      {"0015.2", "macOS Sequoia"},
  };
  for (const auto& [version, os] : cases) EXPECT_EQ(os_name(version), os) << version;
}

class SystemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine::reset());
    ASSERT_TRUE(machine::clear_faults());
    ASSERT_TRUE(machine::clear_log());
    if (const char* user = std::getenv("USER")) saved_user_ = user;
    ::setenv("USER", "camille", 1);
  }
  void TearDown() override {
    (void)machine::clear_faults();
    if (saved_user_)
      ::setenv("USER", saved_user_->c_str(), 1);
    else
      ::unsetenv("USER");
  }
  static void set_system(const std::string& key, const machine::Document& value) {
    ASSERT_TRUE(machine::update([&](machine::Document& doc) { doc["system"][key] = value; }));
  }
  static std::string text(const SystemInfo& info) { return json::to_text(info); }

  std::optional<std::string> saved_user_;
};

TEST_F(SystemInfoTest, TheSeededMacInKeyOrderAfterFourToolsInTurn) {
  EXPECT_EQ(text(system_info()),
            R"j({"os":"macOS Sequoia","version":"15.5 (24F74)","build":0,"win11":false,)j"
            R"j("computer":"MacBook Pro de Camille","user":"Camille Martin"})j");
  std::vector<std::string> runs;
  for (const auto& entry : machine::read_log()) {
    std::string run = entry.value("tool", "");
    for (const auto& arg : entry["args"]) run += " " + arg.get<std::string>();
    runs.push_back(run);
  }
  EXPECT_EQ(runs, (std::vector<std::string>{"sw_vers -productVersion", "sw_vers -buildVersion",
                                            "scutil --get ComputerName", "id -F"}));
}

TEST_F(SystemInfoTest, FailedToolsGiveEmptyValuesAndTheUserVariable) {
  set_system("product_version", "26.0");
  set_system("build_version", "25A354");
  set_system("user", {{"login", "camille"}, {"full_name", ""}});
  ASSERT_TRUE(machine::add_fault({{"call", "tool.scutil"}, {"kind", "tool_fails"}}));
  EXPECT_EQ(text(system_info()),
            R"j({"os":"macOS Tahoe","version":"26.0 (25A354)","build":0,"win11":false,)j"
            R"j("computer":"","user":"camille"})j");

  ASSERT_TRUE(machine::add_fault({{"call", "tool.sw_vers"}, {"kind", "tool_fails"}}));
  ASSERT_TRUE(machine::add_fault({{"call", "tool.id"}, {"kind", "tool_fails"}}));
  ::unsetenv("USER");
  EXPECT_EQ(text(system_info()),
            R"j({"os":"macOS","version":" ()","build":0,"win11":false,"computer":"","user":""})j");
  ::setenv("USER", "cam\xff", 1);  // not UTF-8: not a name
  EXPECT_EQ(system_info().user, "");
}

TEST(WifiDevice, FirstWifiOrAirPortLineAndOnlyTheLineAfterIt) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"\nHardware Port: Wi-Fi\nDevice: en0\nEthernet Address: a4\n", "en0"},
      {"Hardware Port: AirPort\nDevice:   en1  \n", "en1"},
      {"Hardware Port: Wi-Fi\r\nDevice: en0\r\n", "en0"},
      {"Hardware Port: Ethernet\nDevice: en0\n", std::nullopt},
      {"", std::nullopt},
      {"Hardware Port: Wi-Fi", std::nullopt},
      {"Hardware Port: Wi-Fi\n", std::nullopt},
      // The first Wi-Fi line is not followed by a device: no later block is looked at.
      {"Wi-Fi notes\nsomething else\nHardware Port: Wi-Fi\nDevice: en0\n", std::nullopt},
      {"Hardware Port: Wi-Fi\nDevice:en0\n", std::nullopt},
      {"Hardware Port: Wi-Fi\n Device: en0\n", std::nullopt},
      {"Hardware Port: wi-fi\nDevice: en0\n", std::nullopt},
      {"Hardware Port: Wi-Fi\nDevice: \n", ""},
  };
  for (const auto& [listing, device] : cases) {
    EXPECT_EQ(wifi_device_in(listing), device) << listing;
  }
}

TEST(WifiPower, EndsWithOnCaseSensitively) {
  EXPECT_TRUE(power_is_on("Wi-Fi Power (en0): On\n"));
  EXPECT_FALSE(power_is_on("Wi-Fi Power (en0): Off"));
  EXPECT_FALSE(power_is_on("Wi-Fi Power (en0): on"));
  EXPECT_FALSE(power_is_on(""));
}

TEST(SettingsUrl, ExactPanesElseSystemSettings) {
  EXPECT_EQ(settings_url("accessibility"),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
  EXPECT_EQ(settings_url("automation"),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");
  for (std::string_view other : {"Accessibility", "", "AUTOMATION", "privacy"}) {
    EXPECT_EQ(settings_url(other), "x-apple.systempreferences:") << other;
  }
}

}  // namespace
}  // namespace lumivane::power
