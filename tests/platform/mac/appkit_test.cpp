/*
 * Checks the screen and workspace wrappers against the simulated machine state that TempHome
 * provides, where state() reads that state and change() edits it. Screens come back in bottom-left
 * coordinates, and the workspace lists and hides applications. Each call is refused off the main
 * thread unless a probe installed with set_main_thread_probe decides otherwise, and TearDown
 * removes that probe so no test inherits another's.
 */
#include "platform/mac/appkit.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/mac/temp_home.hpp"

namespace lumivane::mac {
namespace {

using machine::Document;
using machine::Rect;

// Builds an application record that carries only a pid, which is all hide() needs in these tests;
// hiding pid 99999 fails because no such process runs.
appkit::RunningApplication app(pid_t pid) {
  appkit::RunningApplication application;
  application.pid = pid;
  return application;
}

class AppKit : public testing::TempHome {
 protected:
  void TearDown() override {
    appkit::set_main_thread_probe(nullptr);
    TempHome::TearDown();
  }

  template <class F>
  static auto on_other_thread(F f) {
    // The result is value-initialised first and then filled through the captured reference, so F's
    // return type must be default-constructible; join() finishes before the return, so the
    // reference is still valid when it is used.
    decltype(f()) result{};
    std::thread([&] { result = f(); }).join();
    return result;
  }
};

TEST_F(AppKit, ScreensAreFlippedToBottomLeftWithTheMainScreenFirst) {
  auto screens = appkit::screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].localized_name, "Écran Retina intégré");
  EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(screens[0].visible_frame, (Rect{0, 70, 1440, 805}));  // Dock below, menu bar above
  EXPECT_EQ(screens[1].frame, (Rect{1440, 0, 2560, 1440}));       // top at y -540
  EXPECT_EQ(screens[1].visible_frame, (Rect{1440, 0, 2560, 1415}));

  // Flipping back with the first screen's height gives the displays' bounds and work areas.
  const Document doc = state();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const Document& display = doc["displays"][i];
    // Flipping uses y' = 900 - (y + h): the main screen's visible frame {0, 70, 1440, 805} gives
    // 900 - (70 + 805) = 25, the work area's top below the menu bar.
    auto back = [&](Rect r) { return Rect{r.x, 900 - (r.y + r.h), r.w, r.h}; };
    EXPECT_EQ(back(screens[i].frame), machine::display_bounds(display));
    EXPECT_EQ(back(screens[i].visible_frame), machine::work_area(doc, display));
  }

  // The screens follow the Dock's preferences and the display that is main.
  change([](Document& d) {
    d["preferences"]["com.apple.dock"]["autohide"] = true;
    d["preferences"]["com.apple.dock"]["orientation"] = "left";
  });
  // With the Dock hidden on the left, x starts at 4 and the height loses only the menu bar, so 900
  // - 25 = 875.
  EXPECT_EQ(appkit::screens()[0].visible_frame, (Rect{4, 0, 1436, 875}));
  change([](Document& d) { d["displays"][1]["name"] = nullptr; });
  EXPECT_FALSE(appkit::screens()[1].localized_name);
}

TEST_F(AppKit, OffTheMainThreadEveryCallIsRefusedAndRecorded) {
  const auto before = appkit::off_main_thread_refusals();
  EXPECT_TRUE(on_other_thread([] { return appkit::screens(); }).empty());
  EXPECT_FALSE(on_other_thread([] { return appkit::frontmost_application(); }));
  EXPECT_TRUE(on_other_thread([] { return appkit::running_applications(); }).empty());
  EXPECT_FALSE(on_other_thread([] { return appkit::hide(app(1311)); }));
  // Each of the four refused calls adds one to the counter, returns its type's empty value and
  // records a fault instead of acting.
  EXPECT_EQ(appkit::off_main_thread_refusals(), before + 4);

  const Document doc = state();
  ASSERT_EQ(doc["recorded_faults"].size(), 4u);
  EXPECT_EQ(doc["recorded_faults"][0]["call"], "appkit.screens");
  EXPECT_EQ(doc["recorded_faults"][0]["reason"], "off_main_thread");
  EXPECT_FALSE(machine::find_application(doc, 1311)->at("hidden").get<bool>());
  EXPECT_EQ(machine::read_log().back()["kind"], "fault");

  // An installed probe decides instead of the first thread.
  appkit::set_main_thread_probe([] { return true; });
  EXPECT_EQ(on_other_thread([] { return appkit::screens(); }).size(), 2u);
  appkit::set_main_thread_probe([] { return false; });
  EXPECT_TRUE(appkit::screens().empty());
}

TEST_F(AppKit, WorkspaceListsApplicationsAndHidingMovesTheFront) {
  auto front = appkit::frontmost_application();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->pid, 1204);
  EXPECT_EQ(front->localized_name, "Safari");
  auto apps = appkit::running_applications();
  EXPECT_EQ(apps.size(), state()["applications"].size());

  EXPECT_TRUE(appkit::hide(*front));
  EXPECT_EQ(appkit::frontmost_application()->pid, 412);  // the Finder comes forward
  EXPECT_FALSE(appkit::hide(app(99999)));

  // The appkit.* pattern covers any appkit call, and times 1 limits the missing name to the next
  // call only.
  ASSERT_TRUE(machine::add_fault({{"call", "appkit.*"}, {"kind", "missing_name"}, {"times", 1}}));
  EXPECT_FALSE(appkit::frontmost_application()->localized_name);
  change([](Document& d) { d["frontmost_pid"] = nullptr; });
  EXPECT_FALSE(appkit::frontmost_application());
}

}  // namespace
}  // namespace lumivane::mac
