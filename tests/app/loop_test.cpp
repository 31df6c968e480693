// The periodic loop: its schedule and the update step's decisions.
#include <gtest/gtest.h>

#include "src/app/background_loop.hpp"

namespace lumivane {
namespace {

using update::UpdateInfo;

// Builds an UpdateInfo carrying the given version. The other fields are fixed, since the loop's
// decisions in these tests use only the version.
UpdateInfo info(std::string version) { return {"1.3.1", std::move(version), "", {}, "u"}; }

// A scripted slot and check: the check sets the slot to what it answers, as the real one does.
struct Script {
  // The pending update version the loop reads through pending_version.
  std::optional<std::string> slot;
  // What check returns. An empty optional means no update was found.
  update::CheckOutcome outcome = std::optional<UpdateInfo>{};
  std::vector<std::string> announced;
  int refreshes = 0;
  int checks = 0;

  LoopServices services() {
    return {
        .pending_version = [this] { return slot; },
        .check =
            [this] {
              ++checks;
              // A found update sets the slot to its version, and "none found" clears it. An error
              // leaves the slot untouched.
              if (outcome && *outcome) slot = (*outcome)->version;
              if (outcome && !*outcome) slot.reset();
              return outcome;
            },
        .announce = [this](const UpdateInfo& found) { announced.push_back(found.version); },
        .refresh_tray = [this] { ++refreshes; },
    };
  }
};

// Read from the table: an update is announced only when its version differs from the pending one.
// The tray is refreshed on pass 0 whatever the outcome, and later only when the pending slot
// changes, whether by a new or different version or by a withdrawal.
TEST(BackgroundLoop, UpdateStepDecisions) {
  struct Case {
    const char* what;
    std::uint64_t pass;
    std::optional<std::string> pending_before;
    update::CheckOutcome outcome;
    std::vector<std::string> announced;
    int refreshes;
  };
  const Case cases[] = {
      {"failure on pass 0", 0, std::nullopt, std::unexpected("réseau"), {}, 1},
      {"failure later", 2, std::nullopt, std::unexpected("réseau"), {}, 0},
      {"failure later, update pending", 4, "1.4.0", std::unexpected("réseau"), {}, 0},
      {"nothing on pass 0", 0, std::nullopt, std::optional<UpdateInfo>{}, {}, 1},
      {"nothing later", 2, std::nullopt, std::optional<UpdateInfo>{}, {}, 0},
      {"withdrawn", 2, "1.4.0", std::optional<UpdateInfo>{}, {}, 1},
      {"new", 2, std::nullopt, std::optional{info("1.4.0")}, {"1.4.0"}, 1},
      {"new on pass 0", 0, std::nullopt, std::optional{info("1.4.0")}, {"1.4.0"}, 1},
      {"same again", 2, "1.4.0", std::optional{info("1.4.0")}, {}, 0},
      {"same on pass 0", 0, "1.4.0", std::optional{info("1.4.0")}, {}, 1},
      {"different", 6, "1.4.0", std::optional{info("1.5.0")}, {"1.5.0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script script;
    script.slot = c.pending_before;
    script.outcome = c.outcome;
    update_step(c.pass, script.services());
    EXPECT_EQ(script.announced, c.announced);
    EXPECT_EQ(script.refreshes, c.refreshes);
  }
}

// The first sleep is 8 s and every later one 60 s. Checks counted before each later sleep go
// 1,1,2,2,3, so a check runs on passes 0, 2 and 4, the even passes.
TEST(BackgroundLoop, ChecksOnEvenPassesAfter8ThenEvery60Seconds) {
  Script script;
  script.outcome = std::optional{info("1.4.0")};
  std::vector<std::chrono::seconds> sleeps;
  std::vector<int> checks_after_pass;
  run_background_loop(
      [&](std::chrono::seconds time) {
        if (!sleeps.empty()) checks_after_pass.push_back(script.checks);
        sleeps.push_back(time);
        // True for the first five sleeps. The sixth returns false and ends the loop after five
        // passes.
        return sleeps.size() <= 5;
      },
      script.services());
  using std::chrono::seconds;
  EXPECT_EQ(sleeps, (std::vector<seconds>{seconds(8), seconds(60), seconds(60), seconds(60),
                                          seconds(60), seconds(60)}));
  EXPECT_EQ(checks_after_pass, (std::vector<int>{1, 1, 2, 2, 3}));
  // Found once: announced once, refreshed when found; the same version later changes nothing.
  EXPECT_EQ(script.announced, std::vector<std::string>{"1.4.0"});
  EXPECT_EQ(script.refreshes, 1);
}

}  // namespace
}  // namespace lumivane
