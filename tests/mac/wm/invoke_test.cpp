// The window commands and the shortcut list through lumivane-invoke, as the interface calls them.
#include "tests/common/invoke.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs lumivane-invoke with these calls on its standard input, under the test's HOME; answers
// its standard output.
std::string invoke(const std::string& input) {
  // Each run must exit with status 0, even when commands fail: their errors come back as err lines
  // on standard output.
  auto run = lumivane::testing::run_invoke({}, input);
  EXPECT_EQ(run.status, 0);
  return run.out;
}

// Builds a row by plain concatenation, in the key order the answers are compared against byte for
// byte; nothing is escaped, so no piece may hold a quote or a backslash.
std::string row(const std::string& keys, const std::string& label, const std::string& group,
                bool registered = true) {
  return "{\"keys\":\"" + keys + "\",\"label\":\"" + label + "\",\"group\":\"" + group +
         "\",\"registered\":" + (registered ? "true" : "false") + "}";
}

// The microphone row heads every non-empty list, whatever the window setting.
const std::string microphone =
    R"({"keys":"Ctrl+Alt+Shift+M","label":"Couper / réactiver le micro","group":"Son","registered":true})";

// The 19 window rows in their fixed order; with the microphone they make the 20 rows listed while
// window hotkeys are on.
const std::string window_rows =
    R"({"keys":"Ctrl+Alt+ArrowLeft","label":"Moitié gauche","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+ArrowRight","label":"Moitié droite","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+ArrowUp","label":"Moitié haute","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+ArrowDown","label":"Moitié basse","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+U","label":"Quart haut gauche","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+I","label":"Quart haut droit","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+J","label":"Quart bas gauche","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+K","label":"Quart bas droit","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+D","label":"Premier tiers","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+F","label":"Tiers central","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+G","label":"Dernier tiers","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+E","label":"Deux tiers gauche","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+R","label":"Deux tiers droite","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+Enter","label":"Agrandir / restaurer","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+C","label":"Centrer","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+T","label":"Toujours au premier plan","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+N","label":"Envoyer sur l'écran suivant","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+B","label":"Envoyer sur l'écran précédent","group":"Fenêtres","registered":true},)"
    R"({"keys":"Ctrl+Alt+M","label":"Réduire toutes les autres fenêtres","group":"Fenêtres","registered":true})";

// The settings answers are not this test's business: keep the list_hotkeys lines only.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // rfind from position 0 can only match at the start, so this keeps exactly the lines that
    // begin with the prefix.
    if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  }
  return kept;
}

TEST(ListHotkeys, ByteForByteWithHotkeysOnAndOffAndScenarioHotkeys) {
  const auto out = invoke(
      "list_hotkeys\n"
      "save_settings {\"settings\":{}}\n"
      "list_hotkeys\n"
      "save_settings {\"settings\":{\"windows\":{\"hotkeys\":false},\"scenarios\":["
      "{\"id\":\"a\",\"name\":\"Soirée\",\"hotkey\":\"Ctrl+Alt+1\"},"
      "{\"id\":\"b\",\"name\":\"Sans\"},"
      "{\"id\":\"c\",\"name\":\"Blanc\",\"hotkey\":\" \\t\"},"
      "{\"id\":\"d\",\"name\":\"Insécable\",\"hotkey\":\"\\u00a0\"},"
      "{\"id\":\"e\",\"name\":\"Entouré\",\"hotkey\":\"  Ctrl+Alt+2 \"},"
      "{\"id\":\"f\",\"name\":\"Cassé\",\"hotkey\":\"Ctrl++\"}]}}\n"
      "list_hotkeys\n"
      "reset_settings\n"
      "list_hotkeys\n");
  // One such answer per list_hotkeys line, in the order of the input.
  const auto answers = lines_starting(out, "ok [");
  ASSERT_EQ(answers.size(), 4u) << out;
  EXPECT_EQ(answers[0], "ok []");  // nothing registered yet
  EXPECT_EQ(answers[1], "ok [" + microphone + "," + window_rows + "]");
  // With window hotkeys off, scenarios without a hotkey, or with only spaces and a tab, or only a
  // non-breaking space, are left out. The surrounded one keeps its spaces in keys. Ctrl++ is
  // listed but not registered.
  EXPECT_EQ(answers[2], "ok [" + microphone + "," +
                            row("Ctrl+Alt+1", "Scénario « Soirée »", "Scénarios") + "," +
                            row("  Ctrl+Alt+2 ", "Scénario « Entouré »", "Scénarios") + "," +
                            row("Ctrl++", "Scénario « Cassé »", "Scénarios", false) + "]");
  // Reset runs as a task: its registration is carried to the main thread.
  EXPECT_EQ(answers[3], "ok [" + microphone + "," + window_rows + "]");
}

TEST(WindowCommands, AnswerAsTheInterfaceExpects) {
  // One answer line per input line, in order. The argument checks answer before any window is
  // looked for: a five-number zone, a string zone, a numeric monitor and missing keys are refused.
  // A zone object with only x and w, a null monitor and an extra key pass and reach the targeting
  // step.
  EXPECT_EQ(invoke("mac_last_app\n"
                   "snap_window {\"zone\":[0,0,0.5,1,0]}\n"
                   "snap_window {\"zone\":\"left\"}\n"
                   "snap_window {\"zone\":[0.5],\"monitor\":2}\n"
                   "snap_window {}\n"
                   "window_action {}\n"
                   "snap_window {\"zone\":{\"x\":0.5,\"w\":0.5},\"monitor\":null}\n"
                   "window_action {\"action\":\"topmost\",\"other\":1}\n"),
            "ok \"\"\n"
            "err \"invalid args `zone` for command `snap_window`: invalid length 5, expected "
            "fewer elements in array\"\n"
            "err \"invalid args `zone` for command `snap_window`: invalid type: string "
            "\\\"left\\\", expected struct Zone\"\n"
            "err \"invalid args `monitor` for command `snap_window`: invalid type: integer `2`, "
            "expected a string\"\n"
            "err \"invalid args `zone` for command `snap_window`: command snap_window missing "
            "required key zone\"\n"
            "err \"invalid args `action` for command `window_action`: command window_action "
            "missing required key action\"\n"
            // No tracker runs here: no application was remembered.
            "err \"Clique d’abord sur la fenêtre à placer, puis reviens ici\"\n"
            "err \"Clique d’abord sur la fenêtre à placer, puis reviens ici\"\n");
}

TEST(WindowCommands, MinimizeOthersHidesThemOnTheMainThread) {
  // After the answer, the emulated machine's state file under HOME shows what was hidden.
  EXPECT_EQ(invoke("minimize_others\n"), "ok null\n");
  const auto state = nlohmann::json::parse(
      std::ifstream(std::string(std::getenv("HOME")) + "/.emulated-mac/machine.json"));
  int hidden = 0;
  for (const auto& app : state["applications"]) {
    hidden += app.value("hidden", false) ? 1 : 0;
    // Every application but the frontmost one is hidden, and the frontmost one is not.
    EXPECT_EQ(app.value("hidden", false), app["pid"] != state["frontmost_pid"]) << app["name"];
  }
  // Six hidden applications means that every other application was reached; no fault may have been
  // recorded along the way.
  EXPECT_EQ(hidden, 6);
  EXPECT_TRUE(state["recorded_faults"].empty()) << state["recorded_faults"];
}

}  // namespace
