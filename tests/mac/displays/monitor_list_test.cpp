// The monitor list: bounds truncated, work areas rounded, CoreGraphics order, the display
// list's numbers and labels.
#include "src/mac/displays/monitor_list.hpp"

#include <gtest/gtest.h>

#include "src/store/store.hpp"
#include "tests/mac/displays/emulated_displays.hpp"

namespace lumivane::displays {
namespace {

using testing::display;
using testing::EmulatedDisplays;
using testing::Json;

// The millimetre sizes and inches are derived from the number, so a test can tell which listing a
// monitor took. For example, number 2 gives 602 × 342 mm and 29.5 inches.
DisplayInfo listed(const char* id, std::uint32_t number, const char* name, const char* alias,
                   bool primary = false) {
  DisplayInfo info;
  info.id = id;
  info.number = number;
  info.name = name;
  info.alias = alias;
  info.primary = primary;
  info.width_mm = 600 + number;
  info.height_mm = 340 + number;
  info.inches = 27.5f + static_cast<float>(number);
  return info;
}

// A screen is attached only when a visible frame is given, and its frame equals the bounds.
DisplayIdentity identity(const char* id, std::uint32_t display_id, Rect bounds,
                         std::optional<Rect> visible = std::nullopt) {
  DisplayIdentity result{id, std::nullopt, bounds, display_id};
  if (visible) result.screen = ScreenInfo{"screen", bounds, *visible};
  return result;
}

TEST(MonitorsFrom, TruncatesBoundsAndRoundsWorkAreas) {
  const DisplayInfo displays[] = {listed("a", 1, "Principal", "", true), listed("b", 2, "B", "")};
  const DisplayIdentity identities[] = {
      identity("b", 9, {-1440.6, -899.5, 1440.9, 899.99}, Rect{-1440.6, -874.5, 1440.5, 829.49}),
      identity("a", 4, {0, 0, 1440, 900}),
  };
  // The monitors come out in the identities' order, each taking its number, label and sizes from
  // the listing with the same identifier.
  const auto monitors = monitors_from(displays, identities);
  ASSERT_EQ(monitors.size(), 2u);
  // The bounds are truncated toward zero: −1440.6 becomes −1440 and 899.99 becomes 899. The work
  // area is rounded with halves going away from zero: −874.5 becomes −875, 1440.5 becomes 1441,
  // and 829.49 becomes 829. gdi_name is display_id 9 written in decimal.
  EXPECT_EQ(monitors[0], (MonitorInfo{.gdi_name = "9",
                                      .primary = false,
                                      .x = -1440,
                                      .y = -899,
                                      .width = 1440,
                                      .height = 899,
                                      .work_x = -1441,
                                      .work_y = -875,
                                      .work_width = 1441,
                                      .work_height = 829,
                                      .number = 2,
                                      .label = "B",
                                      .alias = "",
                                      .width_mm = 602,
                                      .height_mm = 342,
                                      .inches = 29.5f}));
  // Without a screen the work area is the bounds.
  EXPECT_EQ(monitors[1].gdi_name, "4");
  EXPECT_TRUE(monitors[1].primary);
  EXPECT_EQ(monitors[1].number, 1u);
  EXPECT_EQ((std::array{monitors[1].work_x, monitors[1].work_y, monitors[1].work_width,
                        monitors[1].work_height}),
            (std::array{0, 0, 1440, 900}));
}

// NaN becomes 0, and 3e9 and −3e9 clamp to the int limits. 2147483647.9 truncates to INT_MAX. In
// the work area, ±2147483648.5 clamp to the limits and −0.5 rounds to −1.
TEST(MonitorsFrom, ClampsHugeValuesAndTurnsNaNIntoZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const DisplayInfo displays[] = {listed("a", 1, "A", "")};
  const DisplayIdentity identities[] = {identity("a", 1, {nan, 3e9, -3e9, 2147483647.9},
                                                 Rect{2147483647.5, -2147483648.5, nan, -0.5})};
  const auto m = monitors_from(displays, identities).at(0);
  EXPECT_EQ((std::array{m.x, m.y, m.width, m.height}),
            (std::array{0, 2147483647, -2147483647 - 1, 2147483647}));
  EXPECT_EQ((std::array{m.work_x, m.work_y, m.work_width, m.work_height}),
            (std::array{2147483647, -2147483647 - 1, 0, -1}));
}

// A non-empty alias becomes the label; otherwise the name does. The alias field itself passes
// through either way.
TEST(MonitorsFrom, LabelsByAliasElseName) {
  const DisplayInfo displays[] = {listed("a", 1, "Écran intégré", "Bureau"),
                                  listed("b", 2, "DELL U2720Q", "")};
  const DisplayIdentity identities[] = {identity("a", 1, {}), identity("b", 2, {})};
  const auto monitors = monitors_from(displays, identities);
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].label, "Bureau");
  EXPECT_EQ(monitors[0].alias, "Bureau");
  EXPECT_EQ(monitors[1].label, "DELL U2720Q");
  EXPECT_EQ(monitors[1].alias, "");
}

TEST(MonitorsFrom, LeavesOutDisplaysMissingFromEitherSnapshot) {
  const DisplayInfo displays[] = {listed("a", 1, "A", ""), listed("gone", 2, "G", "")};
  // "gone" has no identity and "new" has no listing, so both are dropped. Only "a" remains, under
  // its display_id 1.
  const DisplayIdentity identities[] = {identity("new", 3, {}), identity("a", 1, {})};
  const auto monitors = monitors_from(displays, identities);
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].gdi_name, "1");
  EXPECT_TRUE(monitors_from({}, identities).empty());
}

// Both twins take the first listing's primary flag, number 1, label and 601 mm width. Each keeps
// its own display_id and bounds.
TEST(MonitorsFrom, DisplaysSharingAnIdentifierTakeTheFirstOnesListing) {
  // As the display list sorted them: the primary twin first.
  const DisplayInfo displays[] = {listed("twin", 1, "Jumeau", "J", true),
                                  listed("twin", 2, "Jumeau", "J")};
  const DisplayIdentity identities[] = {identity("twin", 8, {1920, 0, 1920, 1080}),
                                        identity("twin", 5, {0, 0, 1920, 1080})};
  const auto monitors = monitors_from(displays, identities);
  ASSERT_EQ(monitors.size(), 2u);
  for (const auto& m : monitors) {
    EXPECT_TRUE(m.primary);
    EXPECT_EQ(m.number, 1u);
    EXPECT_EQ(m.label, "J");
    EXPECT_EQ(m.width_mm, 601u);
  }
  EXPECT_EQ(monitors[0].gdi_name, "8");
  EXPECT_EQ(monitors[0].x, 1920);
  EXPECT_EQ(monitors[1].gdi_name, "5");
  EXPECT_EQ(monitors[1].x, 0);
}

class MonitorList : public EmulatedDisplays {};

TEST_F(MonitorList, KeepsTheActiveDisplayOrderWithTheSortedNumbers) {
  // The secondary display comes first from CoreGraphics; the menu bar is 25 points high on the
  // 1440 × 900 primary display and the Dock sits on the other one.
  set_displays({display(2, 1440, 0, 1920, 1080, {{"name", "Second"}}),
                display(1, 0, 0, 1440, 900, {{"name", "Principal"}, {"menu_bar", 25}})},
               2u);
  const auto screens = screens_on_main_thread();
  const auto identities = display_identities(screens);
  const auto displays = enumerate_displays(identities, {});
  // A second, fresh snapshot of identities is taken, as enumerate_monitors would do.
  const auto monitors = monitors_from(displays, display_identities(screens));
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].gdi_name, "2");
  EXPECT_EQ(monitors[0].number, 2u);
  // The Dock takes 70 points off display 2's height.
  EXPECT_EQ(monitors[0].work_height, 1080 - 70);
  EXPECT_EQ(monitors[1].gdi_name, "1");
  EXPECT_EQ(monitors[1].number, 1u);
  EXPECT_TRUE(monitors[1].primary);
  EXPECT_EQ(monitors[1].y, 0);
  EXPECT_EQ(monitors[1].work_y, 25);
  // The primary's work area is 900 − 25 = 875 high, below the menu bar.
  EXPECT_EQ(monitors[1].work_height, 875);
  EXPECT_EQ(monitors[1].label, "Principal");
}

TEST_F(MonitorList, LeavesOutADisplayRemovedBetweenItsTwoSnapshots) {
  set_displays({display(1, 0, 0, 1440, 900), display(2, 1440, 0, 1920, 1080),
                display(3, -1920, 0, 1920, 1080)});
  // The display list's snapshot sees all three; the monitor list's own one has lost display 2.
  add_fault({{"call", "cg.active_displays"},
             {"kind", "remove_display"},
             {"display", 2},
             {"skip", 1},
             {"times", 1}});
  const auto monitors = enumerate_monitors();
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].gdi_name, "1");
  EXPECT_EQ(monitors[0].number, 1u);
  EXPECT_EQ(monitors[1].gdi_name, "3");
  // The monitor keeps the number from the display list's snapshot and is not renumbered.
  EXPECT_EQ(monitors[1].number, 2u);  // numbered while display 2 (number 3) was still there
  // No handle is stored in this program: without screens the work area is the bounds.
  EXPECT_EQ(monitors[1].work_x, -1920);
  EXPECT_EQ(monitors[1].work_width, 1920);
}

TEST_F(MonitorList, GivesDisplaysWithOneIdentifierTheFirstOnesListing) {
  // Serial 77 is hex 4d, so both twins get the identifier "10ac-a179-4d". Display 6, with vendor 1
  // and no serial, gets "1-0-u6".
  const Json twin = {{"vendor", 0x10ac}, {"model", 0xa179}, {"serial", 77}, {"name", "Jumeau"}};
  set_displays({display(4, 1920, 0, 1920, 1080, twin), display(5, 0, 0, 1920, 1080, twin),
                display(6, -1920, 0, 1920, 1080, {{"vendor", 1}})});
  // The aliases are saved before either list is built, so both lists see them.
  const auto updated = update_settings([](Settings& settings) {
    settings.displays.aliases = {{"10ac-a179-4d", "Jumeaux"}, {"1-0-u6", "Gauche"}};
  });
  (void)updated;
  const auto displays = enumerate_displays();
  ASSERT_EQ(displays.size(), 3u);
  // The display list sorts twin 5, at x 0, first and numbers twin 4 third.
  EXPECT_EQ(displays[0].gdi_name, "5");
  EXPECT_EQ(displays[0].alias, "Jumeaux");
  EXPECT_EQ(displays[1].alias, "Gauche");
  EXPECT_EQ(displays[2].gdi_name, "4");
  EXPECT_EQ(displays[2].number, 3u);

  const auto monitors = enumerate_monitors();
  ASSERT_EQ(monitors.size(), 3u);
  // The monitors keep the CoreGraphics order 4, 5, 6 rather than the display list's order.
  EXPECT_EQ(monitors[0].gdi_name, "4");
  EXPECT_EQ(monitors[0].x, 1920);    // its own bounds ...
  EXPECT_TRUE(monitors[0].primary);  // ... but the primary twin's listing
  EXPECT_EQ(monitors[0].number, 1u);
  EXPECT_EQ(monitors[0].label, "Jumeaux");
  EXPECT_EQ(monitors[1].gdi_name, "5");
  EXPECT_EQ(monitors[1].number, 1u);
  EXPECT_EQ(monitors[2].label, "Gauche");
  // Display 6 takes its own listing's number, 2, from the sorted display list.
  EXPECT_EQ(monitors[2].number, 2u);
}

}  // namespace
}  // namespace lumivane::displays
