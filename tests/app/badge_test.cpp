// The update badge: its pixels, the tooltip, and the blink thread's passes.
#include <gtest/gtest.h>

#include "platform/shell/fake/fake_app.hpp"
#include "src/app/tray.hpp"
#include "src/update/update_check.hpp"

namespace lumivane {
namespace {

// Every byte is 0x10, so no pixel of a blank image matches the orange or the white that count
// looks for; any match was painted by the badge.
shell::RgbaImage blank(std::uint32_t width, std::uint32_t height) {
  return {std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0x10), width, height};
}

struct Counts {
  int orange = 0, white = 0;
};

// Only exact RGBA matches with full alpha are counted; partly covered pixels fall in neither
// bucket.
Counts count(const shell::RgbaImage& image) {
  Counts counts;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    const auto* p = &image.pixels[i];
    if (p[0] == 0xFF && p[1] == 0xB5 && p[2] == 0x47 && p[3] == 0xFF) ++counts.orange;
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) ++counts.white;
  }
  return counts;
}

// Compares the colour channels only, unlike count, which also demands alpha 0xFF.
bool orange_at(const shell::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const auto* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
  return p[0] == 0xFF && p[1] == 0xB5 && p[2] == 0x47;
}

TEST(Badge, PixelCounts) {
  struct Case {
    std::uint32_t width, height;
    int orange, white;
  };
  // The 64 × 32 case expects the same counts as 32 × 32, so the wider image gets no larger badge;
  // a 1 × 1 image gets none at all.
  const Case cases[] = {
      {10, 10, 16, 36},   {16, 16, 56, 50}, {32, 32, 293, 128},
      {64, 32, 293, 128}, {4, 4, 4, 9},     {1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto image = badged(blank(c.width, c.height));
    const Counts counts = count(image);
    EXPECT_EQ(counts.orange, c.orange);
    EXPECT_EQ(counts.white, c.white);
  }
}

TEST(Badge, SitsInTheBottomRightCorner) {
  // 10 × 10: the orange square of columns and rows 4 to 7.
  const auto ten = badged(blank(10, 10));
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      EXPECT_EQ(orange_at(ten, x, y), x >= 4 && x <= 7 && y >= 4 && y <= 7) << x << "," << y;
    }
  }
  // 64 × 32 is the 32 × 32 badge moved to the right edge.
  const auto square = badged(blank(32, 32));
  const auto wide = badged(blank(64, 32));
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      EXPECT_EQ(orange_at(wide, x + 32, y), orange_at(square, x, y));
    }
  }
}

// Zero width, zero height, a buffer one byte short of 16 × 16 × 4, and a width whose byte count
// cannot match 40 bytes: each is expected to come back unchanged.
TEST(Badge, LeavesMalformedImagesAlone) {
  for (auto image : {shell::RgbaImage{{}, 0, 0}, shell::RgbaImage{{}, 16, 0},
                     shell::RgbaImage{std::vector<std::uint8_t>(16 * 16 * 4 - 1, 0), 16, 16},
                     shell::RgbaImage{std::vector<std::uint8_t>(40, 0), 0x80000000u, 2}}) {
    const auto before = image.pixels;
    paint_badge(image);
    EXPECT_EQ(image.pixels, before);
  }
}

// Writes the process-wide slot directly, as check_update_now would, so the tray code sees a
// pending update without any request; nullopt empties it.
void set_pending(std::optional<std::string> version) {
  auto slot = update::pending_update_slot().lock();
  if (version) {
    *slot = update::PendingUpdate{{"1.3.1", *version, "", std::nullopt, "https://x/"}, "", ""};
  } else {
    slot->reset();
  }
}

// SetUp and TearDown both empty the shared slot: it outlives each test, and an update left in it
// would change the next test's tooltip and icon.
class TrayBadge : public ::testing::Test {
 protected:
  void SetUp() override {
    set_pending(std::nullopt);
    shell::TrayConfig tray;
    tray.id = "main";
    tray.tooltip = "Lumivane";
    tray.icon = icon_;
    // A fatal failure here skips the test body, since every later step reads tray "main".
    ASSERT_TRUE(app_.build_tray(tray));
  }
  void TearDown() override { set_pending(std::nullopt); }

  std::string tooltip() { return app_.tray("main")->config.tooltip; }
  // True when any pixel is the exact badge orange; the blank base icon has none.
  bool badge_showing() { return count(*app_.tray("main")->config.icon).orange > 0; }

  shell::FakeApp app_;
  shell::RgbaImage icon_ = blank(16, 16);
};

TEST_F(TrayBadge, RefreshFollowsThePendingUpdate) {
  set_pending("1.4.0");
  refresh_tray_with(app_, icon_);
  EXPECT_EQ(tooltip(), "Lumivane \u2014 mise \u00e0 jour 1.4.0 disponible");
  EXPECT_TRUE(badge_showing());
  set_pending(std::nullopt);
  refresh_tray_with(app_, icon_);
  EXPECT_EQ(tooltip(), "Lumivane");
  EXPECT_FALSE(badge_showing());

  // Without an icon only the tooltip changes.
  set_pending("1.4.0");
  refresh_tray_with(app_, std::nullopt);
  EXPECT_EQ(tooltip(), "Lumivane \u2014 mise \u00e0 jour 1.4.0 disponible");
  EXPECT_FALSE(badge_showing());
}

TEST_F(TrayBadge, BlinksWhilePendingAndRestoresOnceWithdrawn) {
  BlinkState state;
  blink_pass(app_, state, icon_);  // nothing pending: nothing touched
  EXPECT_EQ(app_.tray("main")->config.icon->pixels, icon_.pixels);

  set_pending("1.4.0");
  refresh_tray_with(app_, icon_);
  std::vector<bool> phases;
  for (int i = 0; i < 4; ++i) {
    blink_pass(app_, state, icon_);
    phases.push_back(badge_showing());
  }
  // The first pass after a refresh shows the badge and each later pass flips it, while the tooltip
  // keeps naming the version.
  EXPECT_EQ(phases, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(tooltip(), "Lumivane \u2014 mise \u00e0 jour 1.4.0 disponible");

  // Withdrawn while the plain image shows: the next pass still stops naming the version.
  set_pending(std::nullopt);
  blink_pass(app_, state, icon_);
  EXPECT_EQ(tooltip(), "Lumivane");
  EXPECT_FALSE(badge_showing());
  // The state's flag is cleared too, so the next pending update starts its blinking with the badge
  // showing.
  EXPECT_FALSE(state.badge_shown);

  // Withdrawn while the badge shows: tooltip and plain image come back.
  set_pending("1.5.0");
  refresh_tray_with(app_, icon_);
  blink_pass(app_, state, icon_);
  EXPECT_TRUE(badge_showing());
  set_pending(std::nullopt);
  blink_pass(app_, state, icon_);
  EXPECT_EQ(tooltip(), "Lumivane");
  EXPECT_FALSE(badge_showing());
}

// No fixture: nothing builds tray "main", so the passes have no icon to repaint, yet the state is
// expected to alternate all the same.
TEST(TrayBadgeNoIcon, PassesWithoutAnIconStillAlternate) {
  shell::FakeApp app;
  set_pending("2.0.0");
  BlinkState state;
  blink_pass(app, state, blank(4, 4));  // no icon "main"
  EXPECT_TRUE(state.badge_shown);
  blink_pass(app, state, blank(4, 4));
  EXPECT_FALSE(state.badge_shown);
  // Empties the slot by hand, since no TearDown runs for this test.
  set_pending(std::nullopt);
}

}  // namespace
}  // namespace lumivane
