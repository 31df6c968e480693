// The sound commands through the real dispatcher, as lumivane-invoke runs them, and the
// emulated Mac they leave behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/mac/machine.hpp"
#include "tests/common/invoke.hpp"
#include "tests/common/temp_home.hpp"

namespace {

using Json = nlohmann::json;

// Holds both what the run printed and the machine state it left, so one test can check the answers
// and the side effects together.
struct Run {
  std::string out;
  Json audio;  // the emulated Mac's "audio" afterwards
};

// Runs lumivane-invoke over these input lines in a fresh home folder of its own.
Run invoke(const std::string& input) {
  // Declared before in_home so it outlives it; each run starts from a home with no saved state,
  // which is where the seeded devices below come from.
  const lumivane::testing::TempDir home("sound-invoke");
  auto run = lumivane::testing::run_invoke({}, input, home.path());
  // A non-zero exit is appended to the output rather than asserted, so it shows up in the single
  // comparison of the answers.
  if (run.status != 0) run.out += "exit status " + std::to_string(run.status);
  // Points HOME at the same folder for the snapshot, so the snapshot reads the state the invoke
  // run wrote there.
  const lumivane::testing::ScopedHome in_home(home.path());
  auto snap = lumivane::mac::machine::snapshot();
  // When no snapshot can be read, audio holds the text "no state" rather than an object.
  return {run.out, snap ? (**snap)["audio"] : Json("no state")};
}

// The listing audio_state gives on a fresh home: 46 is the default output, 38 the default input,
// and 64 appears in both lists with its own volume on each side.
const std::string seeded =
    R"({"outputs":[{"id":"46","name":"Haut-parleurs MacBook Pro","default":true,"volume":0.5,)"
    R"("muted":false},{"id":"64","name":"AirPods Pro de Camille","default":false,"volume":0.6,)"
    R"("muted":false},{"id":"71","name":"DELL U2720Q","default":false,"volume":0.7,)"
    R"("muted":false}],"inputs":[{"id":"38","name":"Micro MacBook Pro","default":true,)"
    R"("volume":0.75,"muted":false},{"id":"64","name":"AirPods Pro de Camille","default":false,)"
    R"("volume":0.8,"muted":false},{"id":"80","name":"Yeti Stereo Microphone","default":false,)"
    R"("volume":0.5,"muted":false}]})";

// The lines run in order against one machine, so later commands see earlier changes: the volume
// line without an id reaches 64, which the second line made the default output.
TEST(SoundCommands, AnswerAndChangeTheSeededMac) {
  const auto run = invoke(
      "audio_state\n"
      "set_default_audio {\"id\":\"64\"}\n"
      "set_default_audio {\"id\":\"64a\"}\n"
      "set_default_audio {\"id\":\"4242\"}\n"
      "set_default_audio {}\n"
      "set_audio_volume {\"id\":\"71\",\"volume\":2}\n"
      "set_audio_volume {\"volume\":-0.2}\n"
      "set_audio_mute {\"id\":\"80\",\"input\":true,\"muted\":true}\n"
      "set_audio_volume {\"id\":\"+80\",\"volume\":1e39}\n"
      "set_audio_volume {\"id\":\"x\",\"volume\":0.5}\n"
      "set_audio_volume {\"volume\":\"0.5\"}\n"
      "set_audio_mute {\"input\":true,\"muted\":true}\n"
      "set_audio_mute {\"id\":\"71\",\"input\":false,\"muted\":true}\n"
      "set_audio_mute {\"id\":\"64\",\"input\":true,\"muted\":true}\n"
      "set_audio_mute {\"input\":1,\"muted\":true}\n"
      "toggle_mic\n"
      "toggle_mic\n");
  // Differs from seeded only in the default flags of outputs 46 and 64; the default input stays 38
  // because 64 has an output side and so becomes the default output.
  const std::string headset_default =
      R"({"outputs":[{"id":"46","name":"Haut-parleurs MacBook Pro","default":false,"volume":0.5,)"
      R"("muted":false},{"id":"64","name":"AirPods Pro de Camille","default":true,"volume":0.6,)"
      R"("muted":false},{"id":"71","name":"DELL U2720Q","default":false,"volume":0.7,)"
      R"("muted":false}],"inputs":[{"id":"38","name":"Micro MacBook Pro","default":true,)"
      R"("volume":0.75,"muted":false},{"id":"64","name":"AirPods Pro de Camille",)"
      R"("default":false,"volume":0.8,"muted":false},{"id":"80","name":"Yeti Stereo Microphone",)"
      R"("default":false,"volume":0.5,"muted":false}]})";
  // One line per call and no event line: toggle_mic leaves "mic-toggled" to the shortcut.
  const std::string answers[] = {
      "ok " + seeded,
      "ok " + headset_default,
      R"(err "Appareil inconnu")",
      R"(err "macOS a refusé de changer d'appareil")",
      "err \"invalid args `id` for command `set_default_audio`: command set_default_audio "
      "missing required key id\"",
      "ok null",
      "ok null",
      "ok null",
      "ok null",
      R"(err "Appareil inconnu")",
      R"(err "invalid args `volume` for command `set_audio_volume`: invalid type: string )"
      R"(\"0.5\", expected f32")",
      "ok null",
      R"(err "Sourdine indisponible sur cet appareil")",
      "ok null",
      "err \"invalid args `input` for command `set_audio_mute`: invalid type: integer `1`, "
      "expected a boolean\"",
      "ok false",
      "ok true",
  };
  // Each answer is one line ending in a newline, the last one included.
  std::string want;
  for (const auto& line : answers) want += line + "\n";
  EXPECT_EQ(run.out, want);

  const Json& audio = run.audio;
  // 64 became the default output on the second line, and no later line moved it.
  EXPECT_EQ(audio["default_output"], 64);
  EXPECT_EQ(audio["default_input"], 38);
  const Json& devices = audio["devices"];
  // The indexes below follow the seeded order 38, 46, 64, 71, 80.
  ASSERT_EQ(devices.size(), 5u);
  // The mute line without an id muted 38 as the default input; the first toggle_mic then answered
  // false after unmuting, and the second answered true after muting again.
  EXPECT_EQ(devices[0]["input"]["mute"], 1);  // muted, toggled twice
  EXPECT_EQ(devices[0]["input"]["volume"]["0"], 0.75);
  EXPECT_EQ(devices[1]["output"]["volume"]["0"], 0.5);  // no longer the default output
  // -0.2 is clamped to 0.0 and lands on 64, the default output by then.
  EXPECT_EQ(devices[2]["output"]["volume"]["0"], 0.0);  // -0.2, the default output's
  EXPECT_EQ(devices[2]["output"]["mute"], 0);
  EXPECT_EQ(devices[2]["input"]["mute"], 1);  // the side named, not the device's scope
  // Volume 2 on 71 is clamped to 1 and written to both channel elements, since 71 has no element
  // 0.
  EXPECT_EQ(devices[3]["output"]["volume"], Json({{"1", 1.0}, {"2", 1.0}}));
  // Muting 80 wrote volume 0; then "+80" parsed as 80 and 1e39 was clamped to 1.0.
  EXPECT_EQ(devices[4]["input"]["volume"]["0"], 1.0);  // muted through the volume, then 1e39
}

}  // namespace
