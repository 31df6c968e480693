/*
 * Tests the shared machine state file, which machine::update and the fixture's change() edit under
 * a file lock whose stamp counts changes. state() reads the file and reuses a cached parse until
 * that counter moves. Forked processes and threads can edit the file at once without losing
 * increments, a broken file is set aside and reseeded, and the seed keeps its number types while
 * describing displays, applications, sound and preferences. Faults added with add_fault are
 * consumed by take_fault, and the log grows through append_log within a size limit.
 */
#include "platform/mac/machine.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/mac/machine_internal.hpp"
#include "tests/platform/mac/temp_home.hpp"

namespace lumivane::mac {
namespace {

using machine::Document;
using testing::TempHome;

class Machine : public TempHome {
 protected:
  // The changes machine.lock has counted; -1 when it holds no count.
  static std::int64_t changes_counted() {
    // Takes the lock with false and reads its stamp; if the lock cannot be taken the test fails,
    // and that case, like a missing stamp, gives -1.
    auto lock = machine::detail::FileLock::take(false);
    EXPECT_TRUE(lock);
    if (!lock) return -1;
    auto stamp = lock->stamp();
    return stamp ? static_cast<std::int64_t>(stamp->changes) : -1;
  }
};

// This runs in forked children as well as in threads, and a gtest failure in a child could not
// reach the parent, so a failed update aborts and the parent sees an abnormal exit instead.
void increment(const char* key, int times) {
  for (int i = 0; i < times; ++i) {
    auto done = machine::update(
        [key](Document& doc) { doc["tools"][key] = doc["tools"].value(key, 0) + 1; });
    if (!done) std::abort();
  }
}

TEST_F(Machine, ConcurrentChangesFromProcessesAndThreadsAreNeverLost) {
  constexpr int child_count = 3, thread_count = 3, calls_each = 40;
  std::vector<pid_t> children;
  // The children are forked before any thread starts, so each child copies a process that has only
  // one thread.
  for (int c = 0; c < child_count; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves with _exit, which skips the atexit handlers and the test framework's
    // teardown, since those belong to the parent.
    if (pid == 0) {
      increment("counter", calls_each);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) threads.emplace_back(increment, "counter", calls_each);
  for (auto& thread : threads) thread.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Six writers at 40 increments each give 240, so any lost update shows up as a smaller total.
  EXPECT_EQ(state()["tools"]["counter"], (child_count + thread_count) * calls_each);
  EXPECT_EQ(changes_counted(),
            (child_count + thread_count) * calls_each + 1);  // and the seed's write
}

// A read trusts its cached parse while the lock's counter and the file look unchanged, and
// reads the file again as soon as the counter says another process wrote it.
TEST_F(Machine, TheChangeCounterDecidesWhenTheFileIsReadAgain) {
  state();  // seeded: one change counted
  const auto counted = changes_counted();
  EXPECT_EQ(counted, 1);
  change([](Document& doc) { doc["system"]["computer_name"] = "Atelier"; });
  change([](Document&) {});  // no change, no count
  // Only the write that changed a value is counted, so the count goes from 1 to 2.
  EXPECT_EQ(changes_counted(), counted + 1);
  ASSERT_EQ(state()["system"]["computer_name"], "Atelier");

  // Rewritten in place behind the API: same size, time and inode, counter untouched.
  const auto path = machine::state_file();
  const auto modified = std::filesystem::last_write_time(path);
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // "Atelier" and "Bureau_" with their quotes are both 9 bytes, so the rewrite keeps the file
  // size, and restoring the write time below hides the rewrite from any check on size and time.
  const auto at = text.find("\"Atelier\"");
  ASSERT_NE(at, std::string::npos);
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(at));
    out << "\"Bureau_\"";
  }
  std::filesystem::last_write_time(path, modified);
  EXPECT_EQ(state()["system"]["computer_name"], "Atelier");  // the cached parse

  // The child only moves the counter, and that alone makes the parent's next state() read the file
  // again and find the rewritten name.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // another process counts a change, as its write would
    auto lock = machine::detail::FileLock::take(true);
    ::_exit(lock && lock->count_change() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(state()["system"]["computer_name"], "Bureau_");
}

TEST_F(Machine, SeesAnotherProcesssChangeAndSeedsOnce) {
  // The file does not exist until the first read seeds it.
  EXPECT_FALSE(std::filesystem::exists(machine::state_file()));
  EXPECT_EQ(state()["system"]["product_version"], "15.5");  // seeded by the first read
  EXPECT_TRUE(std::filesystem::exists(machine::state_file()));

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child's update goes through the lock, so the parent's next read picks up the new name with
  // no other call in between.
  if (pid == 0) {
    auto done = machine::update([](Document& doc) { doc["system"]["computer_name"] = "Atelier"; });
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(state()["system"]["computer_name"], "Atelier");
}

TEST_F(Machine, WritesOnlyRealChangesAndKeepsABrokenFileAside) {
  auto generation = state()["generation"];
  // An edit that leaves the document equal is not written and generation stays the same; a real
  // edit raises generation by 1.
  change([](Document&) {});
  EXPECT_EQ(state()["generation"], generation);
  change([](Document& doc) { doc["trash"]["items"] = 0; });
  EXPECT_EQ(state()["generation"], generation.get<int>() + 1);

  // Invalid JSON makes the next read reseed from scratch, so trash items is back at the seeded 3,
  // and the bad text is kept beside the state file with a .broken suffix.
  std::ofstream(machine::state_file()) << "{ not json";
  EXPECT_EQ(state()["trash"]["items"], 3);  // a fresh seed
  auto broken = machine::state_file();
  broken += ".broken";
  EXPECT_TRUE(std::filesystem::exists(broken));
}

TEST_F(Machine, WhatIsStoredReadsBackWithItsType) {
  change([](Document& doc) {
    auto& dock = doc["preferences"]["com.apple.dock"];
    // 0.0 has to survive a write and a read as a float, not come back as the integer 0.
    dock["autohide-delay"] = 0.0;
    dock["autohide-time-modifier"] = 0.25;
    // A key and a value holding invalid UTF-8 bytes are still stored, and the read further down
    // finds those bytes replaced.
    dock["bad\xff key"] = "bad \xc3 text";
  });
  const Document dock = state()["preferences"]["com.apple.dock"];
  EXPECT_TRUE(dock["autohide-delay"].is_number_float());
  EXPECT_EQ(dock["autohide-time-modifier"], 0.25);
  EXPECT_TRUE(dock["tilesize"].is_number_integer());
  EXPECT_EQ(dock["bad\xef\xbf\xbd key"], "bad \xef\xbf\xbd text");  // U+FFFD, not a reseed
}

TEST_F(Machine, SeedReadsLikeARealMac) {
  const Document doc = state();

  // Two displays: the built-in one is main, with a menu bar and the Dock in its work area.
  ASSERT_EQ(doc["displays"].size(), 2u);
  EXPECT_EQ(machine::main_display_id(doc), 1u);
  const Document& builtin = doc["displays"][0];
  const Document& external = doc["displays"][1];
  EXPECT_TRUE(builtin["builtin"].get<bool>());
  EXPECT_EQ(builtin["vendor"], 0x610);  // "APP"
  EXPECT_EQ(builtin["serial"], 0);
  // The built-in work area loses 25 at the top for the menu bar and 70 at the bottom for the Dock:
  // 900 - 95 = 805.
  EXPECT_EQ(machine::work_area(doc, builtin), (machine::Rect{0, 25, 1440, 805}));
  // The external display starts at y -540 and loses only 25 at the top, so -540 + 25 = -515 and
  // 1440 - 25 = 1415.
  EXPECT_EQ(machine::work_area(doc, external), (machine::Rect{1440, -515, 2560, 1415}));
  EXPECT_FALSE(external["builtin"].get<bool>());
  EXPECT_EQ(external["vendor"], 0x10ac);  // "DEL"
  EXPECT_NE(external["serial"], 0);
  EXPECT_EQ(external["physical_mm"]["w"], 597.0);
  EXPECT_EQ(external["mode"]["refresh"], 60.0);

  // Applications: the system's own, this program marked, pids and window ids unique.
  std::set<std::string> names;
  std::set<std::int64_t> pids, windows;
  int self = 0;
  for (const auto& app : doc["applications"]) {
    names.insert(app["name"].get<std::string>());
    // insert's second member is false for a repeat, so each pid and each window id must appear
    // once.
    EXPECT_TRUE(pids.insert(app["pid"].get<std::int64_t>()).second);
    // Adding the bools counts the applications flagged self, and exactly one must be.
    self += app["self"].get<bool>();
    for (const auto& window : app["windows"]) {
      EXPECT_TRUE(windows.insert(window["id"].get<std::int64_t>()).second);
      EXPECT_GT(window["w"].get<double>(), 0);
    }
  }
  for (const char* name : {"Dock", "Finder", "SystemUIServer", "Lumivane", "Safari"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  EXPECT_EQ(self, 1);
  ASSERT_NE(machine::find_application(doc, doc["frontmost_pid"].get<std::int64_t>()), nullptr);
  EXPECT_LT(doc["frontmost_pid"].get<std::int64_t>(), doc["next_pid"].get<std::int64_t>());

  // Sound: the defaults name devices that have streams in that direction.
  const auto& audio = doc["audio"];
  // True when the device with this id has an object for that direction.
  auto has = [&](std::int64_t id, const char* side) {
    for (const auto& device : audio["devices"]) {
      if (device["id"] == id) return device[side].is_object();
    }
    return false;
  };
  EXPECT_TRUE(has(audio["default_output"].get<std::int64_t>(), "output"));
  EXPECT_TRUE(has(audio["default_input"].get<std::int64_t>(), "input"));
  EXPECT_EQ(audio["devices"].size(), 5u);

  // Preferences, Wi-Fi and the facts the tools answer.
  for (const char* domain :
       {"NSGlobalDomain", "com.apple.dock", "com.apple.finder", "com.apple.screencapture"}) {
    EXPECT_TRUE(doc["preferences"][domain].is_object()) << domain;
  }
  EXPECT_EQ(doc["preferences"]["com.apple.dock"]["tilesize"], 48);
  EXPECT_EQ(doc["network"]["hardware_ports"][0]["port"], "Wi-Fi");
  EXPECT_TRUE(std::regex_match(doc["system"]["platform_uuid"].get<std::string>(),
                               std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
  EXPECT_TRUE(doc["permissions"]["accessibility"].get<bool>());
}

// The seed is read from JSON text, where 1440 and 1440.0 or a signed and an unsigned 25 look
// alike: the numbers keep the types the document has always been seeded with.
TEST(MachineSeed, KeepsItsNumberTypes) {
  const Document seed = machine::seed();
  // A std::function lets the lambda call itself, and path grows like a JSON pointer so a failure
  // names where the unsigned value sits.
  std::function<void(const Document&, const std::string&)> no_unsigned =
      [&](const Document& value, const std::string& path) {
        EXPECT_FALSE(value.is_number_unsigned()) << path;
        if (value.is_object()) {
          for (const auto& [key, member] : value.items()) no_unsigned(member, path + "/" + key);
        } else if (value.is_array()) {
          for (std::size_t i = 0; i < value.size(); ++i) {
            no_unsigned(value[i], path + "/" + std::to_string(i));
          }
        }
      };
  no_unsigned(seed, "");

  using Type = Document::value_t;
  struct Case {
    const char* pointer;
    Type type;
  };
  // Each pointer picks one value and the type it must keep, integer or float, whatever its JSON
  // text looks like.
  const Case cases[] = {
      {"/displays/0/id", Type::number_integer},
      {"/displays/0/bounds/x", Type::number_float},
      {"/displays/1/bounds/y", Type::number_float},
      {"/displays/1/serial", Type::number_integer},
      {"/displays/0/physical_mm/w", Type::number_float},
      {"/displays/0/mode/width", Type::number_integer},
      {"/displays/0/mode/refresh", Type::number_float},
      {"/applications/2/windows/0/x", Type::number_float},
      {"/applications/2/windows/0/min_w", Type::number_integer},
      {"/audio/devices/1/output/volume/0", Type::number_float},
      {"/audio/devices/1/output/mute", Type::number_integer},
      {"/preferences/com.apple.dock/tilesize", Type::number_integer},
  };
  for (const Case& c : cases) {
    const Document::json_pointer pointer(c.pointer);
    ASSERT_TRUE(seed.contains(pointer)) << c.pointer;
    EXPECT_EQ(seed.at(pointer).type(), c.type) << c.pointer;
  }
}

TEST_F(Machine, AttachingRebindsThisProgramOnly) {
  auto self_pid = [](const Document& doc) {
    for (const auto& app : doc["applications"]) {
      if (app["self"].get<bool>()) return app["pid"].get<std::int64_t>();
    }
    return std::int64_t{-1};
  };
  const auto old = self_pid(state());
  // Making the old self pid frontmost checks that frontmost_pid is rebound along with the
  // application.
  change([old](Document& doc) { doc["frontmost_pid"] = old; });
  ASSERT_TRUE(machine::attach_program(::getpid()));
  const Document doc = state();
  EXPECT_EQ(self_pid(doc), ::getpid());
  EXPECT_EQ(doc["frontmost_pid"], ::getpid());
  // The old pid is gone, rather than left behind as a second self entry.
  EXPECT_EQ(machine::find_application(doc, old), nullptr);
}

TEST_F(Machine, FaultsMatchSkipAndWearOut) {
  ASSERT_TRUE(machine::add_fault({{"call", "ax.copy_attribute"},
                                  {"match", {{"attribute", "AXPosition"}}},
                                  {"kind", "error"},
                                  {"skip", 1},
                                  {"times", 2}}));
  ASSERT_TRUE(machine::add_fault({{"call", "tool.*"},
                                  {"match", {{"args", {"read", "com.apple.dock"}}}},
                                  {"kind", "tool_fails"}}));

  // The fault's match lists only attribute, so the extra pid field here does not prevent a match.
  const Document position = {{"attribute", "AXPosition"}, {"pid", 1}};
  // A call whose fields do not match neither fires nor uses up the skip.
  EXPECT_FALSE(machine::take_fault("ax.copy_attribute", {{"attribute", "AXSize"}}));
  EXPECT_FALSE(machine::take_fault("ax.copy_attribute", position));  // skipped once
  EXPECT_TRUE(machine::take_fault("ax.copy_attribute", position));
  EXPECT_TRUE(machine::take_fault("ax.copy_attribute", position));
  EXPECT_FALSE(machine::take_fault("ax.copy_attribute", position));  // worn out

  // Arrays match as a prefix; no "times" fires forever.
  const Document dock_read = {{"args", {"read", "com.apple.dock", "autohide"}}};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(machine::take_fault("tool.defaults", dock_read));
  EXPECT_FALSE(machine::take_fault("tool.defaults", {{"args", {"read", "NSGlobalDomain"}}}));
  // tool.* matches tool.defaults but not the bare name tool.
  EXPECT_FALSE(machine::take_fault("tool", dock_read));
  // Only the endless fault is left, because the worn-out one was removed from the stored list.
  EXPECT_EQ(state()["faults"].size(), 1u);
}

TEST_F(Machine, LogAppendsInOrderAndStaysBounded) {
  ASSERT_TRUE(machine::append_log({{"tool", "pmset"}, {"args", {"sleepnow"}}}));
  ASSERT_TRUE(machine::append_log({{"tool", "killall"}, {"args", {"Dock"}}}));
  auto entries = machine::read_log();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["tool"], "pmset");
  // append_log stamps each entry with the writer's pid and a numeric time.
  EXPECT_EQ(entries[1]["pid"], ::getpid());
  EXPECT_TRUE(entries[1]["time"].is_number());

  const std::string filler(4000, 'x');
  // 400 entries of about 4000 bytes each come to roughly 1.6 MB, yet the file must stay within
  // log_limit_bytes by dropping entries from the front.
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(machine::append_log({{"n", i}, {"filler", filler}}));
  EXPECT_LE(std::filesystem::file_size(machine::log_file()), machine::log_limit_bytes);
  entries = machine::read_log();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back()["n"], 399);
  EXPECT_GT(entries.front()["n"].get<int>(), 0);  // the oldest went first

  ASSERT_TRUE(machine::clear_log());
  EXPECT_TRUE(machine::read_log().empty());
}

}  // namespace
}  // namespace lumivane::mac
