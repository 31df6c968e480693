/*
 * Drives the display calls of the simulated machine: listing and describing displays, and
 * rearranging them through a handle from begin_configuration. A handle collects origins through
 * configure_display_origin and is spent by complete_configuration or cancel_configuration; after
 * that, these calls give illegal_argument for it. Completing moves the displays and the windows on
 * them, makes the display at the origin main, and changes what appkit::screens reports. Refused
 * arrangements leave the stored displays untouched.
 */
#include "platform/mac/cg.hpp"

#include <gtest/gtest.h>

#include "platform/mac/appkit.hpp"
#include "tests/platform/mac/temp_home.hpp"

namespace lumivane::mac {
namespace {

using machine::Document;
using machine::Rect;

class CoreGraphics : public testing::TempHome {};

TEST_F(CoreGraphics, DescribesTheSeededDisplays) {
  auto ids = cg::active_displays(32);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<cg::DisplayId>{1, 2}));
  // The argument caps how many ids come back, so a cap of 1 returns only the first.
  EXPECT_EQ(cg::active_displays(1)->size(), 1u);
  EXPECT_EQ(cg::main_display(), 1u);
  EXPECT_EQ(cg::display_bounds(2), (Rect{1440, -540, 2560, 1440}));
  EXPECT_TRUE(cg::display_is_builtin(1));
  EXPECT_EQ(cg::display_vendor_number(1), 0x610u);
  EXPECT_EQ(cg::display_model_number(1), 0xa050u);
  EXPECT_EQ(cg::display_serial_number(1), 0u);
  EXPECT_EQ(cg::display_screen_size(2), (cg::Size{597, 336}));
  EXPECT_EQ(cg::copy_display_mode(2)->refresh_rate, 60.0);
  EXPECT_EQ(cg::display_bounds(7), Rect{});  // not active: zero
  EXPECT_FALSE(cg::copy_display_mode(7));
}

TEST_F(CoreGraphics, CompletingMovesDisplaysAndWindowsAndChoosesTheMainDisplay) {
  auto config = cg::begin_configuration();
  ASSERT_TRUE(config);
  // Display 2 moves to 0, 0 and display 1 to -1440, 540, so display 2, now at the origin, becomes
  // main.
  EXPECT_EQ(cg::configure_display_origin(*config, 2, 0, 0), cg::Error::success);
  EXPECT_EQ(cg::configure_display_origin(*config, 1, -1440, 540), cg::Error::success);
  EXPECT_EQ(cg::complete_configuration(*config, cg::ConfigureOption::for_session),
            cg::Error::success);

  EXPECT_EQ(cg::main_display(), 2u);
  EXPECT_EQ(cg::display_bounds(1), (Rect{-1440, 540, 1440, 900}));
  const Document doc = state();
  EXPECT_EQ(doc["display_configuration"]["last_option"], "session");
  // Safari's second window lay on the external display and stays on it.
  const Document& window = *machine::find_window(*machine::find_application(doc, 1204), 2102);
  // Display 2 moved by -1440 in x and +540 in y, so a window at 1700, -400 lands at 260, 140.
  EXPECT_EQ(window["x"], 1700 - 1440);
  EXPECT_EQ(window["y"], -400 + 540);
  // The screens follow: the external one is now first, with the menu bar and the Dock.
  auto screens = appkit::screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].localized_name, "DELL U2720Q");
  EXPECT_EQ(screens[0].frame, (Rect{0, 0, 2560, 1440}));
  // The visible frame loses 25 at the top for the menu bar and 70 at the bottom for the Dock: 1440
  // - 95 = 1345, starting at y 70.
  EXPECT_EQ(screens[0].visible_frame, (Rect{0, 70, 2560, 1345}));
  // The built-in display is flipped against the new main height: 1440 - (540 + 900) = 0.
  EXPECT_EQ(screens[1].frame, (Rect{-1440, 0, 1440, 900}));
}

TEST_F(CoreGraphics, AHandleIsSpentOnceCompletedOrCancelled) {
  const Document before = state()["displays"];
  {
    auto config = cg::begin_configuration();
    ASSERT_TRUE(config);
    // Completing with no origins configured succeeds and leaves the displays as they were, but it
    // still spends the handle.
    EXPECT_EQ(cg::complete_configuration(*config, cg::ConfigureOption::for_session),
              cg::Error::success);
    EXPECT_FALSE(config->valid());
    EXPECT_EQ(cg::complete_configuration(*config, cg::ConfigureOption::for_session),
              cg::Error::illegal_argument);
    EXPECT_EQ(cg::cancel_configuration(*config), cg::Error::illegal_argument);
    EXPECT_EQ(cg::configure_display_origin(*config, 1, 5, 5), cg::Error::illegal_argument);
  }
  {
    auto config = cg::begin_configuration();
    EXPECT_EQ(cg::configure_display_origin(*config, 1, 5, 5), cg::Error::success);
    // Cancelling discards the pending origin 5, 5, so the displays still match the snapshot taken
    // before.
    EXPECT_EQ(cg::cancel_configuration(*config), cg::Error::success);
    EXPECT_EQ(cg::complete_configuration(*config, cg::ConfigureOption::for_session),
              cg::Error::illegal_argument);
    EXPECT_EQ(cg::cancel_configuration(*config), cg::Error::illegal_argument);
  }
  EXPECT_EQ(state()["displays"], before);
  EXPECT_EQ(state()["display_configuration"].value("cancels", 0), 1) << "only the real cancel";
}

TEST_F(CoreGraphics, ImpossibleArrangementsAndRefusalsChangeNothing) {
  const Document before = state()["displays"];
  struct Case {
    const char* what;
    std::vector<std::tuple<cg::DisplayId, int, int>> origins;
  };
  // Display 2 at 100, 100 would overlap the 1440 × 900 display at the origin, and display 1 at 0,
  // 900 would leave nothing at 0, 0, because display 2 starts at x 1440.
  const Case cases[] = {
      {"overlap", {{2, 100, 100}}},
      {"nothing at the origin", {{1, 0, 900}}},
  };
  for (const auto& c : cases) {
    auto config = cg::begin_configuration();
    for (auto [id, x, y] : c.origins) {
      EXPECT_EQ(cg::configure_display_origin(*config, id, x, y), cg::Error::success) << c.what;
    }
    EXPECT_EQ(cg::complete_configuration(*config, cg::ConfigureOption::for_session),
              cg::Error::invalid_operation)
        << c.what;
    EXPECT_FALSE(config->valid()) << c.what;  // spent although refused
  }
  EXPECT_EQ(state()["displays"], before);

  // An unknown display and a refused origin leave the configuration open.
  ASSERT_TRUE(machine::add_fault(
      {{"call", "cg.configure_origin"}, {"kind", "refuse_write"}, {"times", 1}}));
  auto config = cg::begin_configuration();
  // Both the unknown display 9 and the refused origin fail without spending the handle, so it
  // still has to be cancelled.
  EXPECT_EQ(cg::configure_display_origin(*config, 9, 0, 0), cg::Error::illegal_argument);
  EXPECT_EQ(cg::configure_display_origin(*config, 1, 0, 0), cg::Error::failure);
  EXPECT_TRUE(config->valid());
  EXPECT_EQ(cg::cancel_configuration(*config), cg::Error::success);

  ASSERT_TRUE(machine::add_fault(
      {{"call", "cg.begin_configuration"}, {"kind", "error"}, {"code", 1004}, {"times", 1}}));
  // A failing begin returns an error instead of a handle.
  EXPECT_EQ(cg::begin_configuration().error(), cg::Error::cannot_complete);
}

TEST_F(CoreGraphics, ADisplayCanVanishBetweenTwoLists) {
  ASSERT_TRUE(machine::add_fault({{"call", "cg.active_displays"},
                                  {"kind", "remove_display"},
                                  {"display", 2},
                                  {"skip", 1},
                                  {"times", 1}}));
  // skip 1 lets the first list through whole; the second list drops display 2, and the removal
  // lasts, since its bounds then read as zero.
  EXPECT_EQ(cg::active_displays(32)->size(), 2u);
  EXPECT_EQ(cg::active_displays(32)->size(), 1u);
  EXPECT_EQ(cg::display_bounds(2), Rect{});
  ASSERT_TRUE(
      machine::add_fault({{"call", "cg.active_displays"}, {"kind", "error"}, {"times", 1}}));
  EXPECT_FALSE(cg::active_displays(32));
}

}  // namespace
}  // namespace lumivane::mac
