// Hiding the other applications and remembering the last frontmost one, against the emulated
// Mac through the fake shell's main thread.
#include "src/mac/wm/frontmost.hpp"

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "foundation/runtime/main_thread.hpp"
#include "platform/mac/appkit.hpp"
#include "src/mac/wm/texts.hpp"
#include "tests/mac/wm/fixture.hpp"

namespace lumivane::wm {
namespace {

using namespace std::chrono_literals;

using testing::fake_app;
using testing::MacTest;

// Runs before the fixture ever stores the handle when this test has its own process (ctest).
TEST(HideOtherAppsBeforeSetup, FailsAtOnce) {
  if (main_app_handle() != nullptr) GTEST_SKIP() << "the handle is already stored";
  auto hidden = hide_other_apps();
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error(), texts::hide_failed);
}

std::vector<pid_t> hidden_pids(const mac::machine::Document& doc) {
  std::vector<pid_t> pids;
  for (const auto& app : doc["applications"]) {
    if (app.value("hidden", false)) pids.push_back(app["pid"].get<pid_t>());
  }
  return pids;
}

TEST_F(MacTest, HidesEveryApplicationButTheFrontmostOne) {
  ASSERT_TRUE(hide_other_apps());
  EXPECT_EQ(hidden_pids(state()), (std::vector<pid_t>{398, 405, 412, 1311, 1402, ::getpid()}));
}

TEST_F(MacTest, WithoutAFrontmostApplicationHidesThemAll) {
  change([](auto& doc) { doc["frontmost_pid"] = nullptr; });
  ASSERT_TRUE(hide_other_apps());
  EXPECT_EQ(hidden_pids(state()).size(), 7u);
}

TEST_F(MacTest, HidingFailsWhenTheMainThreadIsBusyAndMayStillHappenLater) {
  set_main_thread_wait(200ms);  // the program's 3 s, shortened
  auto asked = std::async(std::launch::async, [] { return hide_other_apps(); });
  const auto answer = asked.get();  // the main thread (this one) serves nothing meanwhile
  set_main_thread_wait(3s);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), texts::hide_failed);
  EXPECT_TRUE(hidden_pids(state()).empty());
  fake_app().serve_pending();
  EXPECT_EQ(hidden_pids(state()).size(), 6u);
}

TEST_F(MacTest, TrackerRemembersOtherApplicationsOnly) {
  const pid_t self = ::getpid();
  track_frontmost_once(self);
  EXPECT_EQ(last_frontmost_pid(), 1204);
  EXPECT_EQ(last_frontmost_name(), "Safari");
  // This program in front: the one before it stays remembered.
  change([&](auto& doc) { doc["frontmost_pid"] = self; });
  track_frontmost_once(self);
  EXPECT_EQ(last_frontmost_pid(), 1204);
  // No frontmost application: nothing changes either.
  change([](auto& doc) { doc["frontmost_pid"] = nullptr; });
  track_frontmost_once(self);
  EXPECT_EQ(last_frontmost_name(), "Safari");
  // An application without a localised name is remembered with "".
  change([](auto& doc) { doc["frontmost_pid"] = 1311; });
  add_fault({{"call", "appkit.frontmost_application"}, {"kind", "missing_name"}, {"times", 1}});
  track_frontmost_once(self);
  EXPECT_EQ(last_frontmost_pid(), 1311);
  EXPECT_EQ(last_frontmost_name(), "");
  // Identifiers 0 and below are never remembered.
  remember_frontmost(FrontmostApp{0, "Zero"}, self);
  remember_frontmost(FrontmostApp{-4, "Negative"}, self);
  EXPECT_EQ(last_frontmost_pid(), 1311);
}

TEST_F(MacTest, TrackerAsksOnTheMainThreadOnly) {
  const auto refused_before = mac::appkit::off_main_thread_refusals();
  std::thread([] { track_frontmost_once(::getpid()); }).detach();
  fake_app().serve_until([] { return last_frontmost_pid() == 1204; });
  EXPECT_EQ(mac::appkit::off_main_thread_refusals(), refused_before);
}

// Last: the name's lock stays poisoned for the rest of the process.
TEST_F(MacTest, APoisonedNameLockKeepsTheNameButNotThePid) {
  remember_frontmost(FrontmostApp{1204, "Safari"}, ::getpid());
  last_frontmost_name_lock().poison();
  remember_frontmost(FrontmostApp{1311, "TextEdit"}, ::getpid());
  EXPECT_EQ(last_frontmost_pid(), 1311);
  EXPECT_EQ(last_frontmost_name(), "");
}

}  // namespace
}  // namespace lumivane::wm
