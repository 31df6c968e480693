// list_displays and list_monitors through the real dispatcher, as lumivane-invoke runs them:
// their main thread answers AppKit, so names and work areas come from the screens.
#include "tests/common/invoke.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "tests/common/temp_home.hpp"

namespace {

// Runs lumivane-invoke over these input lines in a fresh home folder of its own, whose
// emulated Mac carries these faults.
std::string invoke(const std::string& input, const std::vector<nlohmann::json>& faults = {}) {
  // Each call gets its own temporary home, so faults and saved settings never leak between tests.
  const lumivane::testing::TempDir home("displays-invoke");
  if (!faults.empty()) {
    bool set = true;
    {
      // The faults must be written while the home points at the temporary folder, so they land in
      // the emulated Mac that run_invoke later reads. The scope ends before the run.
      const lumivane::testing::ScopedHome in_home(home.path());
      // Once one add_fault fails, the && stops any later faults from being added.
      for (const auto& fault : faults) set = set && lumivane::mac::machine::add_fault(fault);
    }
    // This string never equals any expected output, so a fault that could not be set makes the
    // test fail.
    if (!set) return "fault not set";
  }
  auto run = lumivane::testing::run_invoke({}, input, home.path());
  // A nonzero exit status is appended to the output so a failing comparison shows it.
  if (run.status != 0) run.out += "exit status " + std::to_string(run.status);
  return run.out;
}

// The two seeded displays listed in order, with the built-in primary first. The Dell sits at y
// −540, which is in the top-left space.
const std::string seeded_displays =
    R"(ok [{"id":"610-a050-u1","name":"Écran Retina intégré","gdiName":"1","active":true,)"
    R"("primary":true,"x":0,"y":0,"width":1440,"height":900,"refresh":60,"internal":true,)"
    R"("number":1,"alias":"","connector":"Intégré","widthMm":286,"heightMm":179,)"
    R"("inches":13.283362,"brand":"Apple","model":"Écran Retina intégré"},)"
    R"({"id":"10ac-a179-4248314c","name":"DELL U2720Q","gdiName":"2","active":true,)"
    R"("primary":false,"x":1440,"y":-540,"width":2560,"height":1440,"refresh":60,)"
    R"("internal":false,"number":2,"alias":"","connector":"","widthMm":597,"heightMm":336,)"
    R"("inches":26.970804,"brand":"Dell","model":"U2720Q"}])"
    "\n";

// The built-in work area loses the 25-point menu bar: workY 25 and height 900 − 95 = 805. The
// Dell's work area starts 25 points lower, at −540 + 25 = −515, and is 1440 − 25 = 1415 high. Each
// label equals the name because no alias is set.
const std::string seeded_monitors =
    R"(ok [{"gdiName":"1","primary":true,"x":0,"y":0,"width":1440,"height":900,"workX":0,)"
    R"("workY":25,"workWidth":1440,"workHeight":805,"number":1,"label":"Écran Retina intégré",)"
    R"("alias":"","widthMm":286,"heightMm":179,"inches":13.283362},)"
    R"({"gdiName":"2","primary":false,"x":1440,"y":-540,"width":2560,"height":1440,)"
    R"("workX":1440,"workY":-515,"workWidth":2560,"workHeight":1415,"number":2,)"
    R"("label":"DELL U2720Q","alias":"","widthMm":597,"heightMm":336,"inches":26.970804}])"
    "\n";

// The JSON argument given to list_monitors is ignored, so both answers match the seeded ones
// exactly.
TEST(DisplayCommands, AnswerTheSeededMacByteForByte) {
  EXPECT_EQ(invoke("list_displays\nlist_monitors {\"ignored\":1}\n"),
            seeded_displays + seeded_monitors);
}

// Only the lower-case key's alias appears on display 2, so the upper-case key does not match the
// identifier. Escaped quotes survive into both lists, and the monitor label takes the alias.
TEST(DisplayCommands, ShowAnAliasSavedJustBefore) {
  const std::string out = invoke(
      "save_settings {\"settings\":{\"displays\":{\"aliases\":{\"10ac-a179-4248314c\":"
      "\"Bureau \\\"droit\\\"\",\"10AC-A179-4248314C\":\"casse\"}}}}\n"
      "list_displays\n"
      "list_monitors\n");
  // The output has one line per command: the save answer, then the display list, then the monitor
  // list.
  std::istringstream lines(out);
  std::string saved, displays, monitors;
  std::getline(lines, saved);
  std::getline(lines, displays);
  std::getline(lines, monitors);
  EXPECT_TRUE(saved.starts_with("ok {")) << saved;
  EXPECT_NE(displays.find(R"("number":2,"alias":"Bureau \"droit\"","connector":"")"),
            std::string::npos)
      << displays;
  EXPECT_NE(displays.find(R"("number":1,"alias":"","connector":"Intégré")"), std::string::npos)
      << displays;
  EXPECT_NE(monitors.find(R"("number":2,"label":"Bureau \"droit\"","alias":"Bureau \"droit\"")"),
            std::string::npos)
      << monitors;
}

TEST(DisplayCommands, NameDisplaysByTheirKindWhenTheScreensComeTooLate) {
  // The main thread answers after 1.5 s: the list is made without screens once the wait (3 s in
  // the program, 0.5 s here) is over.
  ::setenv("LUMIVANE_MAIN_THREAD_WAIT_MS", "500", 1);
  const std::string out =
      invoke("list_displays\n",
             {{{"call", "appkit.screens"}, {"kind", "slow"}, {"delay_ms", 1500}, {"times", 1}}});
  ::unsetenv("LUMIVANE_MAIN_THREAD_WAIT_MS");
  // Without screens, names and models fall back to "Écran intégré" or "Écran externe". The brand
  // still comes through, and the screen name "DELL U2720Q" never appears.
  EXPECT_NE(out.find(R"("name":"Écran intégré")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("model":"Écran intégré")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("name":"Écran externe")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("brand":"Dell","model":"Écran externe")"), std::string::npos) << out;
  EXPECT_EQ(out.find("DELL U2720Q"), std::string::npos) << out;
}

}  // namespace
