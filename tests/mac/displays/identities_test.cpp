// Display identities: identifiers, the screen match, the flip into the top-left space.
#include "src/mac/displays/identities.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "tests/mac/displays/emulated_displays.hpp"

namespace lumivane::displays {
namespace {

using testing::display;
using testing::EmulatedDisplays;
using testing::Json;

// The cases show the format: vendor, model and serial in lower-case hex without leading zeros,
// joined by hyphens. A zero serial is replaced by "u" and the display number in decimal. For
// example, {16, 10, 0, 10} gives "10-a-u10": 16 is hex 10 and 10 is hex a, but the display number
// 10 stays decimal.
TEST(DisplayIdentifier, IsLowerCaseHexWithTheDisplayNumberWithoutASerial) {
  struct Case {
    std::uint32_t vendor, model, serial, display_id;
    const char* id;
  };
  // The all-ones rows show that every 32-bit field prints in full, and the display number
  // 4294967295 prints in decimal. The rows with a serial of 1 show that only a serial of exactly
  // zero switches to the display number.
  const Case cases[] = {
      {0x610, 0xa050, 0, 1, "610-a050-u1"},
      {0x610, 0xa050, 0x2b, 1, "610-a050-2b"},
      {0x00f, 0x00ff, 0x0100, 9, "f-ff-100"},
      {0xABCD, 0xEF, 0xC0FFEE, 3, "abcd-ef-c0ffee"},
      {0, 0, 0, 0, "0-0-u0"},
      {0, 0, 1, 0, "0-0-1"},
      {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, "ffffffff-ffffffff-ffffffff"},
      {0xffffffff, 0xffffffff, 0, 0xffffffff, "ffffffff-ffffffff-u4294967295"},
      {16, 10, 0, 10, "10-a-u10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_identifier(c.vendor, c.model, c.serial, c.display_id), c.id);
  }
}

// The limit is strict: an offset of 1.49 on any single value matches, while 1.5 does not. NaN and
// infinity offsets fail as well.
TEST(MatchingScreen, NeedsEveryValueWithinLessThanOneAndAHalfPoints) {
  const Rect bounds{100, -200, 1920, 1080};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double offset;
    bool matches;
  };
  const Case cases[] = {{0, true},     {1.49, true},
                        {-1.49, true}, {1.5, false},
                        {-1.5, false}, {1.51, false},
                        {nan, false},  {std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) {
    // Only one of x, y, w and h is shifted at a time, so each field must pass the tolerance on its
    // own.
    for (int member = 0; member < 4; ++member) {
      Rect frame = bounds;
      double* values[] = {&frame.x, &frame.y, &frame.w, &frame.h};
      *values[member] += c.offset;
      const ScreenInfo screens[] = {{"A", frame, frame}};
      EXPECT_EQ(matching_screen(bounds, screens) != nullptr, c.matches)
          << "offset " << c.offset << " on member " << member;
    }
  }
  // A NaN in the display's own bounds never matches either.
  const ScreenInfo screens[] = {{"A", bounds, bounds}};
  // The NaN here is in the display's bounds, not in the screen frame.
  EXPECT_EQ(matching_screen({nan, -200, 1920, 1080}, screens), nullptr);
}

// "first" is off by one point in each of x, y, w and h, which is under the 1.5-point limit. It
// therefore wins over the later "exact" screen, so list order, not closeness, picks the match.
TEST(MatchingScreen, TakesTheFirstScreenThatFits) {
  const Rect bounds{0, 0, 1440, 900};
  const ScreenInfo screens[] = {
      {"far", {2000, 0, 1440, 900}, {}}, {"first", {1, 1, 1441, 899}, {}}, {"exact", bounds, {}}};
  const ScreenInfo* match = matching_screen(bounds, screens);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->name, "first");
  EXPECT_EQ(matching_screen(bounds, std::span<const ScreenInfo>()), nullptr);
}

// Each new y is H − (y + h), where H is the first screen's height, 900. For "above", 900 − (900 +
// 1080) = −1080. For the first visible frame, 900 − (70 + 805) = 25. For "below", 900 − (−1440 +
// 1440) = 900. x, width and height pass through unchanged.
TEST(FlipToTopLeft, UsesTheFirstScreensHeightForEveryScreen) {
  // Bottom-left space: the first screen 1440×900 at the origin, one above it (1920×1080, offset
  // right), one below it (1280×1440, offset left), each with its own visible frame.
  const auto flipped = flip_to_top_left({
      {"first", {0, 0, 1440, 900}, {0, 70, 1440, 805}},
      {"above", {200, 900, 1920, 1080}, {200, 900, 1920, 1055}},
      {"below", {-300, -1440, 1280, 1440}, {-300, -1440, 1280, 1415}},
  });
  ASSERT_EQ(flipped.size(), 3u);
  EXPECT_EQ(flipped[0].frame, (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(flipped[0].visible_frame, (Rect{0, 25, 1440, 805}));
  EXPECT_EQ(flipped[1].frame, (Rect{200, -1080, 1920, 1080}));
  EXPECT_EQ(flipped[1].visible_frame, (Rect{200, -1055, 1920, 1055}));
  EXPECT_EQ(flipped[2].frame, (Rect{-300, 900, 1280, 1440}));
  EXPECT_EQ(flipped[2].visible_frame, (Rect{-300, 925, 1280, 1415}));
  EXPECT_EQ(flipped[1].name, "above");
  EXPECT_TRUE(flip_to_top_left({}).empty());
}

class Identities : public EmulatedDisplays {};

// The main display's work area is 900 − 25 (menu bar) − 70 (Dock) = 805 high, starting at y 25.
// Displays without a menu bar keep a work area equal to their frame. The frames keep the displays'
// own y values, such as −1080.
TEST_F(Identities, ScreensComeBackInTheDisplaysOwnSpaceWithTheirWorkAreas) {
  // Three displays stacked and offset, the main one in the middle with a 25-point menu bar and
  // the Dock (48 + 22 points) at its bottom.
  set_displays({display(1, 0, 0, 1440, 900, {{"name", "Intégré"}, {"menu_bar", 25}}),
                display(2, 300, -1080, 1920, 1080, {{"name", "Haut"}}),
                display(3, -500, 900, 1280, 1440, {{"name", nullptr}})});
  const auto screens = screens_on_main_thread();
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0], (ScreenInfo{"Intégré", {0, 0, 1440, 900}, {0, 25, 1440, 805}}));
  EXPECT_EQ(screens[1], (ScreenInfo{"Haut", {300, -1080, 1920, 1080}, {300, -1080, 1920, 1080}}));
  // A null name comes back as an empty string.
  EXPECT_EQ(screens[2], (ScreenInfo{"", {-500, 900, 1280, 1440}, {-500, 900, 1280, 1440}}));
}

TEST_F(Identities, ScreensAreNotReadOffTheMainThread) {
  // The vector starts non-empty, so an empty result shows the call really returned nothing off the
  // main thread.
  std::vector<ScreenInfo> screens{{"x", {}, {}}};
  std::thread([&] { screens = screens_on_main_thread(); }).join();
  EXPECT_TRUE(screens.empty());
}

// The identities follow the emulated CoreGraphics order 7, 3, 5, not the display numbers. Display
// 7's serial prints as hex. Display 3 has no serial, so it becomes "u3". Display 5 has no vendor,
// model or serial, which gives "0-0-u5".
TEST_F(Identities, FollowTheActiveDisplayOrderAndJoinTheirScreens) {
  set_displays(
      {display(7, 2560, 0, 1920, 1080,
               {{"name", "Droite"}, {"vendor", 0x10ac}, {"model", 0xa179}, {"serial", 0x4248314c}}),
       display(3, 0, 0, 2560, 1440, {{"name", "Principal"}, {"vendor", 0x610}, {"model", 0xa050}}),
       display(5, 0, 0, 2560, 1440, {{"name", "Miroir"}})});
  const auto screens = screens_on_main_thread();
  const auto identities = display_identities(screens);
  ASSERT_EQ(identities.size(), 3u);
  EXPECT_EQ(identities[0].id, "10ac-a179-4248314c");
  EXPECT_EQ(identities[0].display_id, 7u);
  EXPECT_EQ(identities[0].bounds, (Rect{2560, 0, 1920, 1080}));
  ASSERT_TRUE(identities[0].screen);
  EXPECT_EQ(identities[0].screen->name, "Droite");
  EXPECT_EQ(identities[1].id, "610-a050-u3");
  // Mirrors share their bounds, so both take the first screen over them.
  ASSERT_TRUE(identities[1].screen && identities[2].screen);
  EXPECT_EQ(identities[1].screen->name, "Principal");
  EXPECT_EQ(identities[2].screen->name, "Principal");
  EXPECT_EQ(identities[2].id, "0-0-u5");

  // Without screen data every display is still listed, none with a screen.
  const auto bare = display_identities(std::span<const ScreenInfo>());
  ASSERT_EQ(bare.size(), 3u);
  for (const auto& identity : bare) EXPECT_FALSE(identity.screen);
}

TEST_F(Identities, AScreenOffTheBoundsMatchesNoDisplay) {
  set_displays({display(1, 0, 0, 1440, 900), display(2, 1440, 0, 1920, 1080)});
  // "near" is 1.4 points off display 2 in every value, so it matches. "off" is 1.5 points off
  // display 1 in x, so display 1 gets no screen.
  const ScreenInfo screens[] = {{"near", {1441.4, 1.4, 1921.4, 1078.6}, {}},
                                {"off", {1.5, 0, 1440, 900}, {}}};
  const auto identities = display_identities(screens);
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_FALSE(identities[0].screen);
  ASSERT_TRUE(identities[1].screen);
  EXPECT_EQ(identities[1].screen->name, "near");
}

TEST_F(Identities, ListAtMostThirtyTwoDisplaysAndNothingWhenTheListFails) {
  Json many = Json::array();
  // The displays are spaced 100 points apart so that no two share bounds.
  for (std::uint32_t i = 1; i <= 40; ++i) many.push_back(display(i, (i - 1) * 100.0, 0, 100, 100));
  set_displays(many);
  const auto identities = display_identities(std::span<const ScreenInfo>());
  ASSERT_EQ(identities.size(), 32u);
  // The last kept display is number 32, so the cap keeps the first 32 in active order.
  EXPECT_EQ(identities.back().display_id, 32u);

  // One failed active-display call yields an empty list, not a partial one.
  add_fault({{"call", "cg.active_displays"}, {"kind", "error"}, {"times", 1}});
  EXPECT_TRUE(display_identities(std::span<const ScreenInfo>()).empty());
}

TEST_F(Identities, WithoutTheApplicationHandleNoDisplayHasAScreen) {
  // No handle is stored in this program, so the main thread is never asked.
  const auto identities = display_identities();
  // The emulated Mac seeded in each fresh home has two displays, the built-in panel and an
  // external one.
  ASSERT_EQ(identities.size(), 2u);  // the seeded Mac
  EXPECT_FALSE(identities[0].screen);
  EXPECT_FALSE(identities[1].screen);
  EXPECT_EQ(identities[0].id, "610-a050-u1");
  EXPECT_EQ(identities[1].id, "10ac-a179-4248314c");
}

}  // namespace
}  // namespace lumivane::displays
