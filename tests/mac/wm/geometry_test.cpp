/*
 * Checks the placement arithmetic against frames worked out by hand. zone_frame turns a zone given
 * as fractions of a work area into a window frame with gaps. centered_frame centres a frame and
 * shrinks it to fit. moved_frame carries a frame to another work area by its relative place.
 * neighbour_index steps through a list and wraps at both ends.
 */
#include "src/mac/wm/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lumivane::wm {
namespace {

constexpr double third = 1.0 / 3.0;
constexpr double two_thirds = 2.0 / 3.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const WorkArea laptop{0, 25, 1440, 875};  // 1440 × 900 with a 25-point menu bar

// Each field is checked on its own, so a failure names the case and the field; EXPECT_DOUBLE_EQ
// tolerates the rounding that the thirds bring.
void expect_frame(const WindowFrame& got, const WindowFrame& want, const std::string& what) {
  EXPECT_DOUBLE_EQ(got.x, want.x) << what;
  EXPECT_DOUBLE_EQ(got.y, want.y) << what;
  EXPECT_DOUBLE_EQ(got.w, want.w) << what;
  EXPECT_DOUBLE_EQ(got.h, want.h) << what;
}

struct ZoneCase {
  std::string name;
  Zone zone;
  WorkArea work;
  std::uint32_t gap;
  WindowFrame want;
};

TEST(ZoneFrame, PresetsThirdsAndEdges) {
  // Edges on the work area's border get the full gap and inner edges half of it: the left half is
  // x = 0 + 8, w = 720 − 8 − 4 = 708, and the right half starts at 720 + 4 = 724; the top half has
  // h = 437.5 − 12 = 425.5; a third is 480 wide, so the middle one is 480 − 4 − 4 = 472.
  const std::vector<ZoneCase> cases = {
      {"left half", {0, 0, 0.5, 1}, laptop, 8, {8, 33, 708, 859}},
      {"right half", {0.5, 0, 0.5, 1}, laptop, 8, {724, 33, 708, 859}},
      {"top half", {0, 0, 1, 0.5}, laptop, 8, {8, 33, 1424, 425.5}},
      {"bottom half", {0, 0.5, 1, 0.5}, laptop, 8, {8, 466.5, 1424, 425.5}},
      {"top left quarter", {0, 0, 0.5, 0.5}, laptop, 8, {8, 33, 708, 425.5}},
      {"top right quarter", {0.5, 0, 0.5, 0.5}, laptop, 8, {724, 33, 708, 425.5}},
      {"bottom left quarter", {0, 0.5, 0.5, 0.5}, laptop, 8, {8, 466.5, 708, 425.5}},
      {"bottom right quarter", {0.5, 0.5, 0.5, 0.5}, laptop, 8, {724, 466.5, 708, 425.5}},
      {"first third", {0, 0, third, 1}, laptop, 8, {8, 33, 468, 859}},
      {"middle third", {third, 0, third, 1}, laptop, 8, {484, 33, 472, 859}},
      {"last third", {two_thirds, 0, third, 1}, laptop, 8, {964, 33, 468, 859}},
      {"left two thirds", {0, 0, two_thirds, 1}, laptop, 8, {8, 33, 948, 859}},
      {"right two thirds", {third, 0, two_thirds, 1}, laptop, 8, {484, 33, 948, 859}},
      {"maximize gap 8", {0, 0, 1, 1}, laptop, 8, {8, 33, 1424, 859}},
      {"maximize gap 7", {0, 0, 1, 1}, laptop, 7, {7, 32, 1426, 861}},
      {"maximize gap 0", {0, 0, 1, 1}, laptop, 0, {0, 25, 1440, 875}},
      {"gap 0 is the exact fraction", {0.25, 0.2, 0.5, 0.4}, laptop, 0, {360, 200, 720, 350}},
      // The minimum applies before the insets: 120 × 80 less the left and top ones.
      {"tiny zone", {0, 0, 0.05, 0.05}, laptop, 8, {8, 33, 116, 76}},
      {"one number [0.5]", {0.5, 0, 0, 0}, laptop, 8, {724, 33, 120, 76}},
      {"no numbers", {0, 0, 0, 0}, laptop, 8, {8, 33, 116, 76}},
      {"right half, zero height", {0.5, 0, 0.5, 0}, laptop, 8, {724, 33, 708, 76}},
      {"0.0005 touches the left edge", {0.0005, 0, 0.5, 1}, laptop, 8, {8.72, 33, 708, 859}},
      {"0.002 does not", {0.002, 0, 0.5, 1}, laptop, 8, {6.88, 33, 712, 859}},
      {"negative coordinates",
       {0, 0, 0.5, 1},
       {-1440, -300, 1440, 900},
       8,
       {-1432, -292, 708, 884}},
  };
  // An edge within a small tolerance of the border counts as on it: 0.0005 × 1440 = 0.72 gives x =
  // 8.72 and w = 720.72 − 4 − 8.72 = 708, while 2.88 is an inner edge, giving x = 6.88 and w =
  // 722.88 − 4 − 6.88 = 712.
  for (const auto& c : cases) expect_frame(zone_frame(c.zone, c.work, c.gap), c.want, c.name);
}

TEST(ZoneFrame, HugeGapsAndNaNNeverGiveANonPositiveSize) {
  // Gaps up to the largest 32-bit value leave nothing after the insets, yet each size must stay at
  // least one point.
  for (std::uint32_t gap : {240u, 2000u, 4294967295u}) {
    for (const Zone& zone : {Zone{0, 0, 1, 1}, Zone{0, 0, 0.5, 1}, Zone{0.3, 0.3, 0.1, 0.1}}) {
      const auto frame = zone_frame(zone, laptop, gap);
      EXPECT_GE(frame.w, 1.0) << gap;
      EXPECT_GE(frame.h, 1.0) << gap;
    }
  }
  // A NaN anywhere takes the minimum size; the position stays NaN (Accessibility refuses it).
  const auto frame = zone_frame({nan, nan, nan, nan}, laptop, 8);
  EXPECT_EQ(frame.w, 120.0);
  EXPECT_EQ(frame.h, 80.0);
  EXPECT_TRUE(std::isnan(frame.x));
  const auto no_work = zone_frame({0, 0, 1, 1}, {0, 0, nan, nan}, 8);
  EXPECT_EQ(no_work.w, 112.0);
  EXPECT_EQ(no_work.h, 72.0);
}

TEST(CenteredFrame, KeepsASmallWindowAndShrinksALargeOne) {
  // A window that fits keeps its size: x = (1440 − 400) / 2 = 520, y = 25 + (875 − 300) / 2 =
  // 312.5; each axis is shrunk on its own, so the wide one keeps h 100 at 25 + 387.5.
  expect_frame(centered_frame({100, 100, 400, 300}, laptop), {520, 312.5, 400, 300}, "small");
  expect_frame(centered_frame({-50, 0, 2000, 1000}, laptop), {0, 25, 1440, 875}, "large");
  expect_frame(centered_frame({0, 0, 2000, 100}, laptop), {0, 412.5, 1440, 100}, "wide");
  expect_frame(centered_frame({0, 0, nan, 0}, {0, 0, 0, 0}), {0, 0, 1, 1}, "empty work area");
}

TEST(MovedFrame, KeepsTheRelativePlaceWithTheCapAndClamps) {
  // A quarter in on the laptop, since (243.75 − 25) / 875 = 0.25, lands at 1440 + 0.25 × 2560 =
  // 2080 and −540 + 0.25 × 1440 = −180.
  const WorkArea external{1440, -540, 2560, 1440};
  const struct {
    std::string name;
    WindowFrame frame;
    WindowFrame want;
  } cases[] = {
      {"quarter in, half size", {360, 243.75, 720, 437.5}, {2080, -180, 1280, 720}},
      {"near the right edge stops at 95 %",
       {1430, 870, 100, 100},
       {3872, 828, 177.77777777777777, 164.57142857142858}},
      {"left of and above the work area", {-300, -10, 720, 437.5}, {1440, -540, 1280, 720}},
      {"larger than the work area", {0, 25, 2000, 1000}, {1440, -540, 2560, 1440}},
  };
  // Near the edge the fractions stop at 0.95, giving 0.95 × 2560 + 1440 = 3872, while the size
  // still scales as 100 / 1440 × 2560; negative places clamp to the corner.
  for (const auto& c : cases) expect_frame(moved_frame(c.frame, laptop, external), c.want, c.name);
  // And back: the same relative place on the laptop.
  expect_frame(moved_frame({2080, -180, 1280, 720}, external, laptop), {360, 243.75, 720, 437.5},
               "back");
  // A work area of zero size: the corner at 0, the whole size of the target.
  expect_frame(moved_frame({0, 0, 10, 10}, {0, 0, 0, 0}, laptop), {0, 25, 1440, 875}, "zero");
}

TEST(NeighbourIndex, WrapsAround) {
  EXPECT_EQ(neighbour_index(0, 3, true), 1u);
  EXPECT_EQ(neighbour_index(2, 3, true), 0u);
  EXPECT_EQ(neighbour_index(0, 3, false), 2u);
  EXPECT_EQ(neighbour_index(1, 2, false), 0u);
  // A count of 0 answers 0.
  EXPECT_EQ(neighbour_index(0, 0, true), 0u);
}

}  // namespace
}  // namespace lumivane::wm
