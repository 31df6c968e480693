// run_scenario through lumivane-invoke on the seeded Mac: one table from the stored scenarios
// and a call to the answer, the "settings-changed" line, the tools run and the Mac afterwards.
#include "tests/common/invoke.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "tests/common/temp_home.hpp"
#include "tests/common/tool_runs.hpp"

namespace lumivane {
namespace {

namespace machine = mac::machine;
using Document = machine::Document;

// Expected after the "Thème : " prefix when System Events is refused; the same text the power
// commands return for a refused Automation permission.
const std::string automation_refused =
    "macOS demande ton accord : Réglages Système › Confidentialité et sécurité › "
    "Automatisation › autorise Lumivane";
// Prefix of the logged osascript run that sets dark mode; rows append "true" or "false", then " →
// " and the exit status, 1 when System Events is refused.
const std::string set_dark = R"(osascript -e tell application "System Events" to tell )"
                             R"(appearance preferences to set dark mode to )";

using testing::tool_runs;

// The whole machine after the run; a failed snapshot is a non-fatal failure and gives an empty
// Document.
Document state() {
  auto doc = machine::snapshot();
  EXPECT_TRUE(doc) << doc.error();
  return doc ? **doc : Document();
}

// Volumes are keyed by channel, so half volume reads {"0": 0.5}; an unknown id returns the string
// "no device", which no expected volume object equals.
Document output_volume(const Document& mac, int device) {
  for (const auto& entry : mac["audio"]["devices"]) {
    if (entry["id"] == device) return entry["output"]["volume"];
  }
  return "no device";
}

// A missing AppleInterfaceStyle reads as "", so only "Dark" counts; rows that change nothing
// expect the seeded machine to be dark.
bool dark(const Document& mac) {
  return mac["preferences"]["NSGlobalDomain"].value("AppleInterfaceStyle", "") == "Dark";
}

void refuse_system_events(Document& doc) {
  doc["permissions"]["automation"]["System Events"] = false;
}

// The default output's volume can only be changed on the device itself.
void fix_speaker_volume(Document& doc) {
  // Device 46 is the seeded default output; marking "volume/0" fixed makes setting channel 0's
  // volume fail with the on-device message in the answer.
  for (auto& entry : doc["audio"]["devices"]) {
    if (entry["id"] == 46) entry["output"]["fixed"] = {"volume/0"};
  }
}

struct Case {
  std::string what;
  // The stored scenarios, as the page saves them.
  std::string scenarios;
  std::string id;  // the call's arguments
  // Null for rows that leave the seeded machine as is; otherwise applied through machine::update
  // before the log is cleared.
  std::function<void(Document&)> setup;
  // The lines of the run_scenario call: an event line, if any, then the answer.
  std::string answer;
  // Expected tool runs once caffeinate lines are dropped, each as "tool args → exit status".
  std::vector<std::string> runs;
  // Defaults to no check, for rows decided by the answer and runs alone.
  std::function<void(const Document&)> check = [](const Document&) {};
};

TEST(RunScenario, AppliesTheStoredActionsOnTheSeededMac) {
  // Shared by rows where the setup or the id argument matters more than the scenario's content.
  const std::string speakers_to_half = R"([{"id":"s","actions":{"volume":0.5}}])";
  // Rows worth noting: a failing step is listed and the later ones still run; errors come in a
  // fixed action order (theme, audio output, volume) whatever the key order of the stored JSON;
  // "+64" is accepted as an output id but " 64" is not; volumes above 1 become 1.0; the Windows
  // edition's actions are ignored; of two scenarios sharing an id the first runs; ids match
  // exactly, with no case folding or trimming.
  const Case cases[] = {
      {"no action set",
       R"([{"id":"s","name":"Rien","actions":{}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {},
       [](const Document& mac) { EXPECT_TRUE(dark(mac)); }},
      {"light with an output macOS refuses; later steps run all the same",
       R"([{"id":"s","actions":{"darkMode":false,"audioOutput":"999","volume":0.25}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok [\"Sortie audio : macOS a refusé de changer "
       "d'appareil\"]\n",
       {set_dark + "false → 0"},
       [](const Document& mac) {
         EXPECT_FALSE(dark(mac));
         // The refused output leaves the default at 46, and the volume step after it still sets
         // 0.25 there.
         EXPECT_EQ(mac["audio"]["default_output"], 46);
         EXPECT_EQ(output_volume(mac, 46), Document({{"0", 0.25}}));
       }},
      {"an output id that is no number",
       R"([{"id":"s","actions":{"audioOutput":"abc"}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok [\"Sortie audio : Appareil inconnu\"]\n",
       {},
       [](const Document& mac) { EXPECT_EQ(mac["audio"]["default_output"], 46); }},
      {"an output id with a plus",
       R"([{"id":"s","actions":{"audioOutput":"+64"}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {},
       [](const Document& mac) { EXPECT_EQ(mac["audio"]["default_output"], 64); }},
      {"an output id with a blank",
       R"([{"id":"s","actions":{"audioOutput":" 64"}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok [\"Sortie audio : Appareil inconnu\"]\n",
       {},
       [](const Document& mac) { EXPECT_EQ(mac["audio"]["default_output"], 46); }},
      {"dark mode with System Events refused",
       R"([{"id":"s","actions":{"darkMode":false}}])",
       R"({"id":"s"})",
       &refuse_system_events,
       "event settings-changed null\nok [\"Thème : " + automation_refused + "\"]\n",
       {set_dark + "false → 1"},
       [](const Document& mac) { EXPECT_TRUE(dark(mac)); }},
      {"half volume on the default output, whichever it is",
       speakers_to_half,
       R"({"id":"s"})",
       [](Document& doc) { doc["audio"]["default_output"] = 64; },
       "event settings-changed null\nok []\n",
       {},
       [](const Document& mac) {
         EXPECT_EQ(output_volume(mac, 64), Document({{"0", 0.5}}));
         // Only the current default, 64, is set; 46 keeps the 0.5 it already had, as the
         // Windows-only row shows for the seeded machine.
         EXPECT_EQ(output_volume(mac, 46), Document({{"0", 0.5}}));
       }},
      {"a volume above 1 is full volume",
       R"([{"id":"s","actions":{"volume":2}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {},
       [](const Document& mac) {
         EXPECT_EQ(output_volume(mac, 46), Document({{"0", 1.0}}));
       }},
      {"a volume stored as an infinity is full volume",
       R"([{"id":"s","actions":{"volume":1e39}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {},
       [](const Document& mac) {
         // Brought to 1.0 like the volume of 2 in the row above.
         EXPECT_EQ(output_volume(mac, 46), Document({{"0", 1.0}}));
       }},
      {"a default output whose volume is not settable",
       speakers_to_half,
       R"({"id":"s"})",
       &fix_speaker_volume,
       "event settings-changed null\nok [\"Volume : Le volume de cet appareil se règle sur "
       "l'appareil lui-même\"]\n",
       {}},
      {"every step failing, listed in action order",
       R"([{"id":"s","actions":{"volume":0.5,"audioOutput":"abc","darkMode":true}}])",
       R"({"id":"s"})",
       [](Document& doc) {
         // Each of the three steps is made to fail: System Events refused for the theme, "abc" for
         // the output, a fixed channel for the volume.
         refuse_system_events(doc);
         fix_speaker_volume(doc);
       },
       "event settings-changed null\nok [\"Thème : " + automation_refused +
           "\",\"Sortie audio : Appareil inconnu\",\"Volume : Le volume de cet appareil se "
           "règle sur l'appareil lui-même\"]\n",
       {set_dark + "true → 1"}},
      {"the Windows edition's actions alone",
       R"([{"id":"s","actions":{"displaysOff":["a"],"powerPlan":"p","taskbarEffect":"acrylic",)"
       R"("layoutProfile":"l","warmth":60,"notifications":false}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {},
       [](const Document& mac) {
         EXPECT_TRUE(dark(mac));
         // Neither the theme nor the default output's seeded 0.5 volume changes.
         EXPECT_EQ(output_volume(mac, 46), Document({{"0", 0.5}}));
       }},
      {"keep-awake on",
       R"([{"id":"s","actions":{"keepAwake":true}}])",
       R"({"id":"s"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {}},
      {"two scenarios sharing an id: the first runs",
       R"([{"id":"d","actions":{"darkMode":false}},{"id":"d","actions":{"audioOutput":"abc"}}])",
       R"({"id":"d"})",
       nullptr,
       "event settings-changed null\nok []\n",
       {set_dark + "false → 0"},
       [](const Document& mac) { EXPECT_FALSE(dark(mac)); }},
      {"an empty id is an id like any other",
       R"([{"id":"x","actions":{"audioOutput":"abc"}},{"id":"","actions":{"darkMode":false}}])",
       R"({"id":""})",
       nullptr,
       "event settings-changed null\nok []\n",
       {set_dark + "false → 0"}},
      {"letter case counts",
       R"([{"id":"A1","actions":{"darkMode":false}}])",
       R"({"id":"a1"})",
       nullptr,
       "err \"Scénario introuvable\"\n",
       {},
       [](const Document& mac) { EXPECT_TRUE(dark(mac)); }},
      {"no trimming",
       R"([{"id":"a1","actions":{"darkMode":false}}])",
       R"({"id":" a1"})",
       nullptr,
       "err \"Scénario introuvable\"\n",
       {}},
      {"no scenario at all", "[]", R"({"id":"s"})", nullptr, "err \"Scénario introuvable\"\n", {}},
      {"id missing",
       speakers_to_half,
       "{}",
       nullptr,
       "err \"invalid args `id` for command `run_scenario`: command run_scenario missing "
       "required key id\"\n",
       {}},
      {"id null",
       speakers_to_half,
       R"({"id":null})",
       nullptr,
       "err \"invalid args `id` for command `run_scenario`: invalid type: null, expected a "
       "string\"\n",
       {}},
      {"id a number",
       speakers_to_half,
       R"({"id":1})",
       nullptr,
       "err \"invalid args `id` for command `run_scenario`: invalid type: integer `1`, expected "
       "a string\"\n",
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // A fresh home per row, so the data file one row's save_settings writes is not read by the
    // next.
    const testing::TempHome home("scenario-invoke");
    ASSERT_TRUE(machine::reset());
    if (test.setup) {
      ASSERT_TRUE(machine::update(test.setup));
    }
    // Cleared after setup so runs hold only the tools the two commands start.
    ASSERT_TRUE(machine::clear_log());
    // Saved and run by one process: the data file has no form for an infinite volume.
    const auto run =
        testing::run_invoke({}, "save_settings {\"settings\":{\"scenarios\":" + test.scenarios +
                                    "}}\nrun_scenario " + test.id + "\n");
    EXPECT_EQ(run.status, 0);
    // The first line is save_settings's answer; everything after it is the run_scenario output,
    // compared whole.
    const auto saved = run.out.find('\n');
    ASSERT_TRUE(run.out.starts_with("ok {") && saved != std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(saved + 1), test.answer);
    // caffeinate logs once started, and the exit work may kill it before: the child itself is
    // watched in process (system_test.cpp).
    auto seen = tool_runs();
    // Drops every caffeinate line, whether or not the run logged one.
    std::erase_if(seen, [](const std::string& line) { return line.starts_with("caffeinate "); });
    EXPECT_EQ(seen, test.runs);
    test.check(state());
  }
}

// The stored wish outlives the run: the next process reads keep-awake on from the data file.
TEST(RunScenario, KeepAwakeIsStoredAndReadBack) {
  const testing::TempHome home("scenario-keep-awake");
  ASSERT_TRUE(machine::reset());
  const auto run =
      testing::run_invoke({},
                          "save_settings {\"settings\":{\"scenarios\":[{\"id\":\"k\",\"actions\":"
                          "{\"keepAwake\":true}}]}}\nrun_scenario {\"id\":\"k\"}\nget_settings\n");
  // The last "ok {" is get_settings's answer; substr(+3) strips "ok ".
  const auto last = run.out.rfind("ok {");
  ASSERT_NE(last, std::string::npos) << run.out;
  EXPECT_EQ(nlohmann::json::parse(run.out.substr(last + 3))["power"]["keepAwake"], true);

  // A second process in the same home reads the data file the first one wrote.
  const auto again = testing::run_invoke({}, "get_settings\n");
  ASSERT_TRUE(again.out.starts_with("ok {")) << again.out;
  EXPECT_EQ(nlohmann::json::parse(again.out.substr(3))["power"]["keepAwake"], true);
}

}  // namespace
}  // namespace lumivane
