// The target window and the placements against the emulated Mac, with injected faults; every
// case ends with no Accessibility object left alive (checked by the fixture).
#include "src/mac/wm/target.hpp"

#include <unistd.h>

#include <string>

#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/placement.hpp"
#include "src/mac/wm/texts.hpp"
#include "tests/mac/wm/fixture.hpp"

namespace lumivane::wm {
namespace {

using testing::MacTest;
using Json = nlohmann::json;

constexpr pid_t safari = 1204;      // frontmost in the seed; window 2101 at (180, 60, 1100, 760)
constexpr pid_t textedit = 1311;    // a main window 3101 and no focused one
constexpr pid_t calculator = 1402;  // window 4001 of fixed size 230 × 408
constexpr pid_t dock = 398;         // no window at all

// Maps success to a marker no error text equals, so one EXPECT_EQ checks both that the call failed
// and its text.
std::string error_of(const std::expected<void, std::string>& done) {
  return done ? std::string("<success>") : done.error();
}

// Records the application as the last frontmost one, which the last_frontmost mode then targets.
void remember(pid_t pid, std::string name) { remember_frontmost(FrontmostApp{pid, name}, 1); }

// First of the file: nothing is remembered while no tracker pass has run in this process.
TEST_F(MacTest, LastFrontmostBeforeAnyApplicationWasSeen) {
  // The remembered application lasts for the whole process, so once another test has remembered
  // one this case cannot be reached and is skipped rather than failed.
  if (last_frontmost_pid() != 0) GTEST_SKIP() << "an earlier test of this process remembered one";
  EXPECT_EQ(error_of(snap_to_zone({0, 0, 0.5, 1}, std::nullopt, TargetMode::last_frontmost)),
            texts::click_first);
  EXPECT_EQ(error_of(window_action_by_name("center", TargetMode::last_frontmost)),
            texts::click_first);
}

TEST_F(MacTest, PermissionTextComesFirstInBothModes) {
  remember(safari, "Safari");
  // With Accessibility refused, the permission text comes before any other error, even an unknown
  // monitor or action name, and the window stays where it was.
  change([](auto& doc) { doc["permissions"]["accessibility"] = false; });
  for (auto mode : {TargetMode::focused_app, TargetMode::last_frontmost}) {
    auto window = focused_window(mode);
    ASSERT_FALSE(window);
    EXPECT_EQ(window.error(), texts::permission);
    EXPECT_EQ(error_of(snap_to_zone({0, 0, 1, 1}, "99", mode)), texts::permission);
    EXPECT_EQ(error_of(window_action_by_name("topmost", mode)), texts::permission);
    EXPECT_EQ(error_of(window_action_by_name("no such action", mode)), texts::permission);
  }
  EXPECT_TRUE(window(safari, 2101) == Json({180, 60, 1100, 760}));
}

TEST_F(MacTest, FindsTheWindowOfEachMode) {
  auto focused = focused_window(TargetMode::focused_app);
  ASSERT_TRUE(focused) << focused.error();
  EXPECT_EQ(focused->pid(), safari);
  EXPECT_EQ(focused->window_id(), 2101);

  remember(textedit, "TextEdit");  // main window only
  // TextEdit has no focused window, so the lookup falls back to its main window.
  auto main_window = focused_window(TargetMode::last_frontmost);
  ASSERT_TRUE(main_window) << main_window.error();
  EXPECT_EQ(main_window->window_id(), 3101);

  remember(dock, "Dock");
  // An application without windows and an unknown pid get the same text.
  EXPECT_EQ(focused_window(TargetMode::last_frontmost).error(), texts::no_window);
  remember(4242, "Quitted");  // nothing checks that it still runs
  EXPECT_EQ(focused_window(TargetMode::last_frontmost).error(), texts::no_window);

  change([](auto& doc) { doc["frontmost_pid"] = nullptr; });
  // With no frontmost application the focused mode fails earlier, with its own text.
  EXPECT_EQ(focused_window(TargetMode::focused_app).error(), texts::no_focused_app);
}

TEST_F(MacTest, InFocusedModeThisProgramsOwnWindowIsATarget) {
  // Focused mode does not skip this process: with it frontmost, its window 5001 is the target.
  change([](auto& doc) { doc["frontmost_pid"] = ::getpid(); });
  auto window = focused_window(TargetMode::focused_app);
  ASSERT_TRUE(window) << window.error();
  EXPECT_EQ(window->window_id(), 5001);
}

TEST_F(MacTest, AValueThatComesWithAnErrorIsDroppedAndReleased) {
  // Once, the focused-window read fails yet hands back a value. The lookup drops that value and
  // still finds 2101 through the main window. The fixture's end check shows that the dropped value
  // was released.
  add_fault({{"call", "ax.copy_attribute"},
             {"match", {{"attribute", "AXFocusedWindow"}}},
             {"kind", "error_with_value"},
             {"code", -25204},
             {"times", 1}});
  auto window = focused_window(TargetMode::focused_app);
  ASSERT_TRUE(window) << window.error();
  EXPECT_EQ(window->window_id(), 2101);  // through AXMainWindow

  // The same fault on the focused application has no fallback and reads as no focused application.
  add_fault({{"call", "ax.copy_attribute"},
             {"match", {{"attribute", "AXFocusedApplication"}}},
             {"kind", "error_with_value"},
             {"code", -25212},
             {"times", 1}});
  EXPECT_EQ(focused_window(TargetMode::focused_app).error(), texts::no_focused_app);
}

TEST_F(MacTest, AnUnreadableFrameIsWindowNotFound) {
  const Json faults[] = {
      {{"call", "ax.copy_attribute"}, {"match", {{"attribute", "AXSize"}}}, {"kind", "error"}},
      {{"call", "ax.copy_attribute"}, {"match", {{"attribute", "AXPosition"}}}, {"kind", "error"}},
      // A value of another type is no frame either, not a 0 × 0 one.
      {{"call", "ax.copy_attribute"},
       {"match", {{"attribute", "AXPosition"}}},
       {"kind", "wrong_type"},
       {"value", {{"type", "size"}, {"w", 1}, {"h", 2}}}},
      {{"call", "ax.copy_attribute"},
       {"match", {{"attribute", "AXSize"}}},
       {"kind", "error_with_value"},
       {"code", -25204}},
  };
  // Faults are cleared first, so one case's leftover never serves the next. Only the frame read
  // fails, so finding the window still works. Reading, snapping and centring then answer window
  // not found, and the window never moves.
  for (const auto& fault : faults) {
    ASSERT_TRUE(mac::machine::clear_faults());
    add_fault(fault);
    auto window = focused_window(TargetMode::focused_app);
    ASSERT_TRUE(window);
    EXPECT_FALSE(read_window_frame(*window)) << fault.dump();
    EXPECT_EQ(error_of(snap_to_zone({0, 0, 0.5, 1}, std::nullopt, TargetMode::focused_app)),
              texts::window_not_found)
        << fault.dump();
    EXPECT_EQ(error_of(window_action_by_name("center", TargetMode::focused_app)),
              texts::window_not_found);
  }
  EXPECT_TRUE(window(safari, 2101) == Json({180, 60, 1100, 760}));
}

TEST_F(MacTest, WritesPositionSizePositionAndIgnoresARefusal) {
  // Three position refusals on offer: exactly two are used; two size refusals: one is used.
  add_fault({{"call", "ax.set_attribute"},
             {"match", {{"attribute", "AXPosition"}}},
             {"kind", "refuse_write"},
             {"times", 3}});
  add_fault({{"call", "ax.set_attribute"},
             {"match", {{"attribute", "AXSize"}}},
             {"kind", "refuse_write"},
             {"times", 2}});
  auto window = focused_window(TargetMode::focused_app);
  ASSERT_TRUE(window);
  // The writes go position, size, position, and a refused write is not an error. Two of the three
  // position refusals and one of the two size refusals are used, leaving each fault with times 1.
  EXPECT_TRUE(set_window_frame(*window, 1, 2, 300, 400));
  const auto faults = state()["faults"];
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0]["times"], 1);
  EXPECT_EQ(faults[1]["times"], 1);
}

TEST_F(MacTest, AWindowGoneBeforeTheFirstWriteIsNotReportedAsPlaced) {
  add_fault({{"call", "ax.set_attribute"},
             {"match", {{"attribute", "AXPosition"}}},
             {"kind", "error"},
             {"code", -25202},
             {"times", 1}});
  add_fault({{"call", "ax.set_attribute"},
             {"match", {{"attribute", "AXSize"}}},
             {"kind", "refuse_write"},
             {"times", 1}});
  // The first position write fails and the placement stops there: the size refusal stays unused.
  EXPECT_EQ(error_of(snap_to_zone({0, 0, 0.5, 1}, std::nullopt, TargetMode::focused_app)),
            texts::window_not_found);
  EXPECT_EQ(state()["faults"].size(), 1u);  // no write after the first one
  add_fault({{"call", "ax.set_attribute"},
             {"match", {{"attribute", "AXMinimized"}}},
             {"kind", "error"},
             {"code", -25202},
             {"times", 1}});
  // A failing minimize write is reported the same way.
  EXPECT_EQ(error_of(window_action_by_name("minimize", TargetMode::focused_app)),
            texts::window_not_found);
}

TEST_F(MacTest, AFixedSizeWindowStillMoves) {
  remember(calculator, "Calculette");
  // The calculator's size cannot change, yet its corner moves to the right half's (724, 33) and
  // the call succeeds.
  EXPECT_TRUE(snap_to_zone({0.5, 0, 0.5, 1}, std::nullopt, TargetMode::last_frontmost));
  EXPECT_TRUE(window(calculator, 4001) == Json({724, 33, 230, 408}));
}

TEST_F(MacTest, SnapsIntoTheWorkAreaOfTheWindowsOrTheNamedMonitor) {
  // The built-in display: 1440 × 900 less the 25-point menu bar and the 70-point Dock.
  EXPECT_TRUE(snap_to_zone({0, 0, 0.5, 1}, std::nullopt, TargetMode::focused_app));
  // The left half of (0, 25, 1440, 805) with gap 8: 720 − 12 = 708 wide and 805 − 16 = 789 high.
  EXPECT_TRUE(window(safari, 2101) == Json({8, 33, 708, 789})) << window(safari, 2101);
  set_gap(0);
  EXPECT_TRUE(snap_to_zone({0.5, 0, 0.5, 1}, "2", TargetMode::focused_app));
  // Monitor 2's work area starts at x 1440 and is 2560 wide, so with gap 0 the right half starts
  // at 1440 + 1280 = 2720 and takes its whole height of 1415.
  EXPECT_TRUE(window(safari, 2101) == Json({2720, -515, 1280, 1415})) << window(safari, 2101);
  // The gap stays 0 for the rest of this test.
  EXPECT_EQ(error_of(snap_to_zone({0, 0, 1, 1}, "99", TargetMode::focused_app)),
            texts::screen_not_found);
  // Off every display: the primary one.
  change([](auto& doc) {
    auto& w = mac::machine::find_window(*mac::machine::find_application(doc, safari), 2101)[0];
    w["x"] = -5000;
  });
  EXPECT_TRUE(snap_to_zone({0, 0, 1, 1}, std::nullopt, TargetMode::focused_app));
  // Gap 0 gives the primary display's whole work area.
  EXPECT_TRUE(window(safari, 2101) == Json({0, 25, 1440, 805})) << window(safari, 2101);
}

TEST_F(MacTest, NamedActions) {
  remember(safari, "Safari");
  EXPECT_TRUE(window_action_by_name("center", TargetMode::last_frontmost));
  // Centring 1100 × 760 in (0, 25, 1440, 805): x = (1440 − 1100) / 2 = 170, y = 25 + (805 − 760) /
  // 2 = 47.5.
  EXPECT_TRUE(window(safari, 2101) == Json({170, 47.5, 1100, 760})) << window(safari, 2101);
  EXPECT_TRUE(window_action_by_name("maximize", TargetMode::last_frontmost));
  EXPECT_TRUE(window(safari, 2101) == Json({8, 33, 1424, 789})) << window(safari, 2101);
  // Topmost is refused, and names are case-sensitive, so Center is unknown; neither failure moves
  // the window.
  EXPECT_EQ(error_of(window_action_by_name("topmost", TargetMode::last_frontmost)),
            texts::topmost_refused);
  EXPECT_EQ(error_of(window_action_by_name("Center", TargetMode::last_frontmost)),
            "Action inconnue : Center");
  EXPECT_TRUE(window(safari, 2101) == Json({8, 33, 1424, 789}));
  EXPECT_TRUE(window_action_by_name("minimize", TargetMode::last_frontmost));
  const auto doc = state();
  EXPECT_EQ(mac::machine::find_window(*mac::machine::find_application(doc, safari), 2101)
                ->at("minimized"),
            true);
}

TEST_F(MacTest, NextAndPreviousDisplayWrapAround) {
  // (8, 33, 1424, 789) on the built-in display is 0.5 % across and 1 % down, nearly its size.
  EXPECT_TRUE(window_action_by_name("maximize", TargetMode::focused_app));
  EXPECT_TRUE(window_action_by_name("next_monitor", TargetMode::focused_app));
  // The relative place is kept: 8 / 1440 across and (33 − 25) / 805 down, mapped onto the external
  // area (1440, −515, 2560, 1415); the sizes scale by the same ratios.
  const double x = 8.0 / 1440 * 2560 + 1440, y = 8.0 / 805 * 1415 - 515;
  const double w = 1424.0 / 1440 * 2560, h = 789.0 / 805 * 1415;
  auto on_external = window(safari, 2101);
  EXPECT_DOUBLE_EQ(on_external[0].get<double>(), x);
  EXPECT_DOUBLE_EQ(on_external[1].get<double>(), y);
  EXPECT_DOUBLE_EQ(on_external[2].get<double>(), w);
  EXPECT_DOUBLE_EQ(on_external[3].get<double>(), h);
  // Scaling there and back differs only by rounding, hence EXPECT_NEAR.
  EXPECT_TRUE(window_action_by_name("next_monitor", TargetMode::focused_app));  // wraps to 1
  auto back = window(safari, 2101);
  EXPECT_NEAR(back[0].get<double>(), 8, 1e-9);
  EXPECT_NEAR(back[2].get<double>(), 1424, 1e-9);
  EXPECT_TRUE(window_action_by_name("prev_monitor", TargetMode::focused_app));  // wraps to 2
  EXPECT_NEAR(window(safari, 2101)[0].get<double>(), x, 1e-9);

  // With one display left, moving to another display is refused.
  change([](auto& doc) { doc["displays"].erase(1); });
  EXPECT_EQ(error_of(window_action_by_name("prev_monitor", TargetMode::focused_app)),
            texts::single_screen);
}

// ---- screen_for_window on plain lists ----

displays::MonitorInfo monitor(std::string name, int x, int y, int w, int h, bool primary) {
  // Fills the name, the primary flag and the rectangle; every other field keeps its default.
  displays::MonitorInfo m;
  m.gdi_name = std::move(name);
  m.primary = primary;
  m.x = x;
  m.y = y;
  m.width = w;
  m.height = h;
  return m;
}

TEST(ScreenForWindow, CentreRulesAndFallbacks) {
  const std::vector<displays::MonitorInfo> side_by_side = {
      monitor("1", 0, 0, 1440, 900, true), monitor("2", 1440, 0, 1920, 1080, false)};
  auto name = [&](const WindowFrame& frame, std::span<const displays::MonitorInfo> list) {
    auto found = screen_for_window(frame, list);
    return found ? found->gdi_name : std::string("none");
  };
  EXPECT_EQ(name({100, 100, 400, 300}, side_by_side), "1");
  // The display holding the frame's centre wins: 1240 + 400 / 2 = 1440 is the second display's
  // left edge, which belongs to it, while 1439 stays on the first.
  EXPECT_EQ(name({1240, 100, 400, 300}, side_by_side), "2");  // centre on the shared edge
  EXPECT_EQ(name({1239, 100, 400, 300}, side_by_side), "1");
  EXPECT_EQ(name({-3000, 100, 400, 300}, side_by_side), "1");  // off every display: primary
  // With no display holding the centre, only a primary one can answer; without one the result is
  // none.
  EXPECT_EQ(name({100, 100, 400, 300}, {}), "none");
  const std::vector<displays::MonitorInfo> no_primary = {monitor("2", 1440, 0, 1920, 1080, false)};
  EXPECT_EQ(name({100, 100, 400, 300}, no_primary), "none");
  // The far edge of a display near the end of the 32-bit range does not wrap around.
  const std::vector<displays::MonitorInfo> far = {monitor("9", 2147483000, 0, 1000, 900, false),
                                                  monitor("1", 0, 0, 1440, 900, true)};
  // The far display's right edge, 2147483000 + 1000, lies past the 32-bit maximum, yet a centre of
  // 2147483300 must still fall inside it.
  EXPECT_EQ(name({2147483100.0, 100, 400, 300}, far), "9");
  // A NaN centre lies on no display, so the primary one is chosen.
  EXPECT_EQ(name({std::nan(""), 0, 10, 10}, far), "1");
}

}  // namespace
}  // namespace lumivane::wm
