// The primary display over emulated arrangements and faults, and display sleep through pmset.
#include "src/mac/displays/arrangement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "src/mac/displays/display_list.hpp"
#include "tests/mac/displays/emulated_displays.hpp"

namespace lumivane::displays {
namespace {

using testing::display;
using testing::EmulatedDisplays;
using testing::Json;

// Folds an expected<void, string> into "ok" or its error text, so one string comparison checks
// either outcome.
std::string show(const std::expected<void, std::string>& result) {
  return result ? "ok" : result.error();
}

class PrimaryDisplay : public EmulatedDisplays {
 protected:
  // Each display's top-left corner, in document order.
  static Json origins() {
    // Gives pairs of [x, y] in document order, not list order, so each display is found at the
    // index it was given.
    Json out = Json::array();
    const Json doc = state();
    for (const auto& d : doc["displays"]) {
      out.push_back({d["bounds"]["x"], d["bounds"]["y"]});
    }
    return out;
  }
  static Json state() {
    // A snapshot that cannot be read fails the test, and null is returned so callers can go on.
    auto snap = mac::machine::snapshot();
    EXPECT_TRUE(snap);
    return snap ? **snap : Json();
  }
  // Counts the configuration cancellations, reading 0 when the member is absent.
  static int cancels() { return state()["display_configuration"].value("cancels", 0); }
};

// Every origin has the chosen display's origin subtracted. For the first case, display 1 moves
// from (0, 0) to (0 - 1440, 0 + 200) = (-1440, 200). A chosen x of 1440.5 first rounds to 1441,
// which gives -1441.
TEST_F(PrimaryDisplay, MovesEveryDisplaySoThatTheChosenOneLiesAtTheOrigin) {
  struct Case {
    const char* what;
    Json displays;
    std::string id;
    Json origins;
  };
  const Case cases[] = {
      {"the second display",
       Json::array({display(1, 0, 0, 1440, 900), display(2, 1440, -200, 1920, 1080)}), "0-0-u2",
       Json::array({{-1440, 200}, {0, 0}})},
      {"a fractional origin, rounded away from zero",
       Json::array({display(1, 0, 0, 1440, 900), display(2, 1440.5, 0, 1920, 1080)}), "0-0-u2",
       Json::array({{-1441, 0}, {0, 0}})},
      {"already primary",
       Json::array({display(1, 0, 0, 1440, 900), display(2, 1440, -200, 1920, 1080)}), "0-0-u1",
       Json::array({{0, 0}, {1440, -200}})},
      {"three displays, the one on the left",
       Json::array({display(1, 0, 0, 1440, 900), display(2, 1440, 0, 1920, 1080),
                    display(3, -600, 100, 600, 1920)}),
       "0-0-u3", Json::array({{600, -100}, {2040, -100}, {0, 0}})},
  };
  // set_displays replaces the whole display set, so each case starts from its own arrangement.
  for (const auto& c : cases) {
    set_displays(c.displays);
    EXPECT_EQ(show(set_primary_display(c.id)), "ok") << c.what;
    EXPECT_EQ(origins(), c.origins) << c.what;
    // Each success completes the configuration with the "session" option and cancels nothing.
    EXPECT_EQ(state()["display_configuration"]["last_option"], "session") << c.what;
    EXPECT_EQ(cancels(), 0) << c.what;
    // The list shows the new arrangement: the chosen display first, number 1.
    const auto listed = enumerate_displays();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].id, c.id) << c.what;
    EXPECT_EQ(listed[0].number, 1u) << c.what;
    EXPECT_TRUE(listed[0].primary) << c.what;
  }
}

// Displays 2 and 3 share vendor, model and serial, so they share one id. Display 2 comes first in
// the snapshot and is moved to the origin. Everything shifts by -1440, which puts display 3 at
// -1920 - 1440 = -3360.
TEST_F(PrimaryDisplay, TwoDisplaysSharingAnIdMakeTheFirstInSnapshotOrderPrimary) {
  const Json twin = {{"vendor", 0x10ac}, {"model", 0xa179}, {"serial", 0x42}};
  set_displays(Json::array({display(1, 0, 0, 1440, 900), display(2, 1440, 0, 1920, 1080, twin),
                            display(3, -1920, 0, 1920, 1080, twin)}));
  EXPECT_EQ(show(set_primary_display("10ac-a179-42")), "ok");
  EXPECT_EQ(origins(), Json::array({{-1440, 0}, {0, 0}, {-3360, 0}}));
}

TEST_F(PrimaryDisplay, RefusalsAnswerTheirTextAndMoveNothing) {
  struct Case {
    const char* what;
    std::string id;
    Json fault;
    std::string answer;
    int cancels;
  };
  const Case cases[] = {
      {"unknown id", "0-0-u9", nullptr, "Écran introuvable", 0},
      {"empty id", "", nullptr, "Écran introuvable", 0},
      {"begin refused",
       "0-0-u2",
       {{"call", "cg.begin_configuration"}, {"kind", "error"}},
       "macOS refuse de modifier la disposition des écrans",
       0},
      // The second origin is refused: the first was asked for, and is cancelled with it.
      {"an origin refused",
       "0-0-u2",
       {{"call", "cg.configure_origin"}, {"kind", "refuse_write"}, {"skip", 1}},
       "macOS refuse de modifier la disposition des écrans",
       1},
      // The platform ends a configuration at completion, refused or not: no cancel follows.
      {"completion refused",
       "0-0-u2",
       {{"call", "cg.complete_configuration"}, {"kind", "error"}, {"code", 1004}},
       "Changement d'écran principal refusé par macOS",
       0},
  };
  for (const auto& c : cases) {
    // Resetting the Mac for each case keeps faults and the cancel count of one case out of the
    // next.
    SetUp();
    set_displays(Json::array({display(1, 0, 0, 1440, 900), display(2, 1440, -200, 1920, 1080)}));
    const Json before = origins();
    if (!c.fault.is_null()) add_fault(c.fault);
    EXPECT_EQ(show(set_primary_display(c.id)), c.answer) << c.what;
    // On every refusal, each display keeps its origin.
    EXPECT_EQ(origins(), before) << c.what;
    EXPECT_EQ(cancels(), c.cancels) << c.what;
  }
}

// Display 1 would move to -4e9, which is below the i32 range, so it lands on -2147483648.
TEST_F(PrimaryDisplay, AnOffsetBeyondThirtyTwoBitsIsClamped) {
  set_displays(Json::array({display(1, 0, 0, 1440, 900), display(2, 4.0e9, 0, 1920, 1080)}));
  EXPECT_EQ(show(set_primary_display("0-0-u2")), "ok");
  EXPECT_EQ(origins(), Json::array({{-2147483648LL, 0}, {0, 0}}));
}

TEST_F(PrimaryDisplay, DisplaySleepRunsPmsetOnceAndAnswersItsFailure) {
  // Clearing the log first leaves only monitors_off's own tool calls to count.
  ASSERT_TRUE(mac::machine::clear_log());
  EXPECT_EQ(show(monitors_off()), "ok");
  const auto log = mac::machine::read_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["tool"], "pmset");
  EXPECT_EQ(log[0]["args"], Json::array({"displaysleepnow"}));
  EXPECT_EQ(state()["power"]["display_sleep_count"], 1);

  // An empty stderr gives the generic failure text. Otherwise the stderr text is answered without
  // its trailing newline.
  add_fault({{"call", "tool.pmset"}, {"kind", "tool_fails"}, {"stderr", ""}, {"times", 1}});
  EXPECT_EQ(show(monitors_off()), "pmset a échoué");
  add_fault({{"call", "tool.pmset"},
             {"kind", "tool_fails"},
             {"stderr", "pmset: refusé\n"},
             {"times", 1}});
  EXPECT_EQ(show(monitors_off()), "pmset: refusé");
}

}  // namespace
}  // namespace lumivane::displays
