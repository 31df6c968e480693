// The sound layer over emulated sets of devices: what it lists, what it writes, what it says.
#include "src/mac/sound/sound.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/record.hpp"
#include "platform/mac/coreaudio.hpp"
#include "platform/mac/machine.hpp"

namespace lumivane::sound {
namespace {

using Json = nlohmann::json;

// Failure texts of the sound layer; the cases compare whole std::unexpected values against them.
const std::string volume_text = "Le volume de cet appareil se règle sur l'appareil lui-même";
const std::string mute_text = "Sourdine indisponible sur cet appareil";
const std::string unknown_text = "Appareil inconnu";
const std::string refused_text = "macOS a refusé de changer d'appareil";

// One scope of a device: its streams, volume elements ("0", "1", "2"), mute (absent: no
// property) and the properties present but not settable.
Json side(Json volume, std::optional<int> mute = std::nullopt, Json fixed = Json::array(),
          int streams = 1) {
  // Mute is set only when given, so a side built without it has no mute property; the changes
  // below then refuse outputs and mute inputs through their volume.
  Json made = {{"streams", streams}, {"volume", std::move(volume)}, {"fixed", std::move(fixed)}};
  if (mute) made["mute"] = *mute;
  return made;
}

// A null output or input means the device has no such scope, and the listing leaves it out.
Json device(int id, const char* name, Json output, Json input) {
  return {{"id", id}, {"name", name}, {"output", std::move(output)}, {"input", std::move(input)}};
}

// A microphone, speakers, a headset with both scopes, display speakers per channel without
// mute, a microphone without mute: the kinds the seeded Mac has, with volumes easy to read.
Json devices() {
  // With use()'s defaults, 46 is the default output and 38 the default input; 64's output starts
  // muted, and 71's two channels average 0.5.
  return Json::array({
      device(38, "Micro", nullptr, side({{"0", 0.5}}, 0)),
      device(46, "Haut-parleurs", side({{"0", 0.25}}, 0), nullptr),
      device(64, "Casque", side({{"0", 0.75}}, 1), side({{"0", 0.3}}, 0)),
      device(71, "Écran", side({{"1", 0.25}, {"2", 0.75}}), nullptr),
      device(80, "Micro USB", nullptr, side({{"0", 0.0}})),
  });
}

// A fault that fires on every matching call.
struct Fault {
  std::string call;
  // Fields the call must carry for the fault to fire; a field left out matches any value, as the
  // faults keyed only by a selector show.
  Json match;
  // Kinds used here are error, refuse_write, wrong_type and missing_name; a Fault written with two
  // entries keeps error.
  std::string kind = "error";
};

class Sound : public ::testing::Test {
 protected:
  // Each test starts from a reset machine holding devices(), and the live count is taken after
  // seeding, so the seeding itself is not counted.
  void SetUp() override {
    ASSERT_TRUE(mac::machine::reset());
    use(devices());
    live_before_ = mac::coreaudio::live_objects();
  }
  void TearDown() override {
    // Any object made while reading names or properties must be released by the end of the test.
    EXPECT_EQ(mac::coreaudio::live_objects(), live_before_) << "a name object is still alive";
  }

  // Replaces the whole audio part, so devices and defaults from an earlier case never carry over.
  static void use(Json list, int default_output = 46, int default_input = 38) {
    auto done = mac::machine::update([&](mac::machine::Document& doc) {
      doc["audio"] = {
          {"default_output", default_output}, {"default_input", default_input}, {"devices", list}};
    });
    ASSERT_TRUE(done) << done.error();
  }

  static void add_faults(const std::vector<Fault>& faults) {
    // Clearing first makes each case's faults replace the previous case's instead of adding to
    // them.
    ASSERT_TRUE(mac::machine::clear_faults());
    for (const auto& f : faults) {
      ASSERT_TRUE(
          mac::machine::add_fault({{"call", f.call}, {"match", f.match}, {"kind", f.kind}}));
    }
  }

  // The audio part of the emulated Mac, by JSON pointer below "/audio".
  static Json audio(const std::string& pointer) {
    auto snap = mac::machine::snapshot();
    if (!snap) return "no state";
    // A missing pointer yields the text "absent", so checking a property a device lacks compares
    // against that text.
    return (**snap)["audio"].value(Json::json_pointer(pointer), Json("absent"));
  }

  std::int64_t live_before_ = 0;
};

// A set of devices, faults, and the list's JSON.
struct ListCase {
  const char* what;
  std::function<Json()> devices;
  std::vector<Fault> faults;
  // Cases pass 0 where no listed device should carry a default flag.
  int default_output, default_input;
  std::string want;
};

// Each case reseeds, replaces the faults and compares the exact text, so key order and number
// formatting are checked too.
TEST_F(Sound, ListsEachScopeOfEveryDeviceWithStreams) {
  const ListCase cases[] = {
      {"the set: a headset in both lists, per-channel speakers averaged",
       devices,
       {},
       46,
       64,
       R"({"outputs":[{"id":"46","name":"Haut-parleurs","default":true,"volume":0.25,"muted":false},)"
       R"({"id":"64","name":"Casque","default":false,"volume":0.75,"muted":true},)"
       R"({"id":"71","name":"Écran","default":false,"volume":0.5,"muted":false}],)"
       R"("inputs":[{"id":"38","name":"Micro","default":false,"volume":0.5,"muted":false},)"
       R"({"id":"64","name":"Casque","default":true,"volume":0.3,"muted":false},)"
       R"({"id":"80","name":"Micro USB","default":false,"volume":0.0,"muted":false}]})"},
      {"no streams anywhere, or zero streams: absent",
       [] {
         // 90 has neither scope and 91 has an output with zero streams, so neither appears; inputs
         // is then an empty array, not a missing key.
         return Json::array({device(90, "Rien", nullptr, nullptr),
                             device(91, "Vide", side({{"0", 0.5}}, 0, Json::array(), 0), nullptr),
                             device(46, "Haut-parleurs", side({{"0", 0.25}}), nullptr)});
       },
       {},
       46,
       38,
       R"({"outputs":[{"id":"46","name":"Haut-parleurs","default":true,"volume":0.25,"muted":false}],)"
       R"("inputs":[]})"},
      {"one channel counts, none gives 1.0, element 0 unreadable falls to the channels",
       [] {
         // Only elements that read are averaged: 72 has none and reports 1.0, and the read fault
         // on 73's element 0 leaves channel 1 alone, giving 0.5 rather than 0.9.
         return Json::array({device(71, "Un canal", side({{"2", 0.25}}), nullptr),
                             device(72, "Aucun", side(Json::object()), nullptr),
                             device(73, "Repli", side({{"0", 0.9}, {"1", 0.5}}), nullptr)});
       },
       {{"coreaudio.get", {{"object", 73}, {"selector", "volm"}, {"element", 0}}, "error"}},
       71,
       0,
       R"({"outputs":[{"id":"71","name":"Un canal","default":true,"volume":0.25,"muted":false},)"
       R"({"id":"72","name":"Aucun","default":false,"volume":1.0,"muted":false},)"
       R"({"id":"73","name":"Repli","default":false,"volume":0.5,"muted":false}],"inputs":[]})"},
      {"a channel that fails to read does not count; a volume not finite is null",
       [] {
         // The fault on 71's channel 1 leaves channel 2 alone, so the listing shows 0.75 instead
         // of the 0.5 average; 74's 1e39 shows as null.
         return Json::array({device(71, "Écran", side({{"1", 0.25}, {"2", 0.75}}), nullptr),
                             device(74, "Fort", side({{"0", 1e39}}), nullptr)});
       },
       {{"coreaudio.get", {{"object", 71}, {"selector", "volm"}, {"element", 1}}, "error"}},
       0,
       0,
       R"({"outputs":[{"id":"71","name":"Écran","default":false,"volume":0.75,"muted":false},)"
       R"({"id":"74","name":"Fort","default":false,"volume":null,"muted":false}],"inputs":[]})"},
      {"names unreadable, not a text, or nothing; a mute unreadable",
       [] {
         // Each kind of failed name read falls back to "Appareil" followed by the id; 48's failed
         // mute read lists it as not muted, although its stored mute is 1.
         return Json::array({device(46, "A", side({{"0", 0.5}}, 1), nullptr),
                             device(47, "B", side({{"0", 0.5}}, 1), nullptr),
                             device(48, "C", side({{"0", 0.5}}, 1), nullptr)});
       },
       {{"coreaudio.get", {{"object", 46}, {"selector", "lnam"}}, "error"},
        {"coreaudio.get", {{"object", 47}, {"selector", "lnam"}}, "wrong_type"},
        {"coreaudio.get", {{"object", 48}, {"selector", "lnam"}}, "missing_name"},
        {"coreaudio.get", {{"object", 48}, {"selector", "mute"}}, "error"}},
       0,
       0,
       R"({"outputs":[{"id":"46","name":"Appareil 46","default":false,"volume":0.5,"muted":true},)"
       R"({"id":"47","name":"Appareil 47","default":false,"volume":0.5,"muted":true},)"
       R"({"id":"48","name":"Appareil 48","default":false,"volume":0.5,"muted":false}],)"
       R"("inputs":[]})"},
      {"default reads failing: no default flag",
       [] { return Json::array({devices()[2]}); },
       {{"coreaudio.get", {{"selector", "dOut"}}, "error"},
        {"coreaudio.get", {{"selector", "dIn "}}, "error"}},
       64,
       64,
       R"({"outputs":[{"id":"64","name":"Casque","default":false,"volume":0.75,"muted":true}],)"
       R"("inputs":[{"id":"64","name":"Casque","default":false,"volume":0.3,"muted":false}]})"},
      {"an output stream query failing: input entry only",
       [] { return Json::array({devices()[2]}); },
       {{"coreaudio.size", {{"selector", "stm#"}, {"scope", "outp"}}, "error"}},
       64,
       64,
       R"({"outputs":[],)"
       R"("inputs":[{"id":"64","name":"Casque","default":true,"volume":0.3,"muted":false}]})"},
      {"the list's size failing",
       devices,
       {{"coreaudio.size", {{"selector", "dev#"}}, "error"}},
       46,
       38,
       R"({"outputs":[],"inputs":[]})"},
      {"the list's read failing",
       devices,
       {{"coreaudio.get", {{"selector", "dev#"}}, "error"}},
       46,
       38,
       R"({"outputs":[],"inputs":[]})"},
  };
  // The live count is also checked inside the loop, so a leak points at the case that caused it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.devices(), c.default_output, c.default_input);
    add_faults(c.faults);
    EXPECT_EQ(json::to_text(list_audio_devices()), c.want);
    EXPECT_EQ(mac::coreaudio::live_objects(), live_before_);
  }
}

// One optional leading plus and decimal digits, leading zeros allowed, up to 4294967295; spaces, a
// minus, a second sign, letters and overflow all fail.
TEST_F(Sound, DeviceIdsAreDecimalWithAnOptionalPlus) {
  const std::pair<const char*, std::optional<DeviceId>> cases[] = {
      {"42", 42},
      {"+42", 42},
      {"0", 0},
      {"4294967295", 4294967295u},
      {"0046", 46},
      {" 42", std::nullopt},
      {"42 ", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"42a", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    auto got = parse_device_id(text);
    if (want) {
      EXPECT_EQ(got, *want);
    } else {
      // Every rejected text fails with the same message as an id that names no device.
      EXPECT_EQ(got, std::unexpected(unknown_text));
    }
  }
}

// A change, what it answers, and the audio state it leaves (JSON pointer below "/audio").
struct ChangeCase {
  const char* what;
  std::vector<Fault> faults;
  std::function<std::expected<void, std::string>()> change;
  std::optional<std::string> failure;
  std::vector<std::pair<std::string, Json>> after;
};

// Each case rebuilds devices() and adds 73 and 74, so pointers into devices 5 and 6 address those
// two.
TEST_F(Sound, ChangesWriteWhereTheDeviceTakesThem) {
  // Devices by position in `devices()`.
  const std::string mic = "/devices/0/input", speakers = "/devices/1/output",
                    headset = "/devices/2", screen = "/devices/3/output", usb = "/devices/4/input";
  // Volumes are clamped to 0..1, so 1.5 writes 1.0 and -0.2 writes 0.0. An output whose mute is
  // missing or refused fails with mute_text, while an input in the same position is muted by
  // writing volume 0.0 and unmuted by writing 0.8.
  const ChangeCase cases[] = {
      {"above 1 writes 1",
       {},
       [] { return set_device_volume(46, Scope::output, 1.5f); },
       std::nullopt,
       {{speakers + "/volume/0", 1.0}}},
      {"below 0 writes 0",
       {},
       [] { return set_device_volume(46, Scope::output, -0.2f); },
       std::nullopt,
       {{speakers + "/volume/0", 0.0}}},
      {"per channel: both written",
       {},
       [] { return set_device_volume(71, Scope::output, 0.5f); },
       std::nullopt,
       {{screen + "/volume/1", 0.5}, {screen + "/volume/2", 0.5}}},
      {"element 0 refusing its write: the channels",
       {{"coreaudio.set", {{"object", 73}, {"element", 0}}, "refuse_write"}},
       [] { return set_device_volume(73, Scope::output, 0.5f); },
       std::nullopt,
       {{"/devices/5/output/volume/0", 0.75}, {"/devices/5/output/volume/1", 0.5}}},
      {"element 0 not settable, channel 1 not settable: channel 2 alone",
       {},
       [] { return set_device_volume(74, Scope::output, 0.5f); },
       std::nullopt,
       {{"/devices/6/output/volume/0", 0.75},
        {"/devices/6/output/volume/1", 0.25},
        {"/devices/6/output/volume/2", 0.5}}},
      {"a failing settable query counts as not settable",
       {{"coreaudio.settable", {{"object", 46}}, "error"}},
       [] { return set_device_volume(46, Scope::output, 0.5f); },
       volume_text,
       {{speakers + "/volume/0", 0.25}}},
      {"no settable element",
       {{"coreaudio.set", {{"object", 71}}, "refuse_write"}},
       [] { return set_device_volume(71, Scope::output, 0.5f); },
       volume_text,
       {{screen + "/volume/1", 0.25}}},
      {"a mute property: written",
       {},
       [] { return set_device_mute(38, Scope::input, true); },
       std::nullopt,
       {{mic + "/mute", 1}, {mic + "/volume/0", 0.5}}},
      {"output without mute",
       {},
       [] { return set_device_mute(71, Scope::output, true); },
       mute_text,
       {{screen + "/volume/1", 0.25}}},
      {"output mute refused",
       {{"coreaudio.set", {{"selector", "mute"}}, "refuse_write"}},
       [] { return set_device_mute(46, Scope::output, true); },
       mute_text,
       {{speakers + "/mute", 0}}},
      {"input without mute: volume 0",
       {},
       [] { return set_device_mute(80, Scope::input, true); },
       std::nullopt,
       {{usb + "/volume/0", 0.0}}},
      {"input without mute: unmuted to 0.8",
       {},
       [] { return set_device_mute(80, Scope::input, false); },
       std::nullopt,
       {{usb + "/volume/0", 0.8f}}},
      {"input mute refused: through the volume",
       {{"coreaudio.set", {{"selector", "mute"}}, "refuse_write"}},
       [] { return set_device_mute(38, Scope::input, true); },
       std::nullopt,
       {{mic + "/mute", 0}, {mic + "/volume/0", 0.0}}},
      {"input-only device made default: the default input",
       {},
       [] { return set_default_device("80"); },
       std::nullopt,
       {{"/default_input", 80}, {"/default_output", 46}}},
      {"headset made default: the default output",
       {},
       [] { return set_default_device("+64"); },
       std::nullopt,
       {{"/default_input", 38}, {"/default_output", 64}}},
      {"headset without a readable output: the default input",
       {{"coreaudio.size", {{"object", 64}, {"selector", "stm#"}, {"scope", "outp"}}}},
       [] { return set_default_device("64"); },
       std::nullopt,
       {{"/default_input", 64}, {"/default_output", 46}}},
      {"default refused",
       {{"coreaudio.set", {{"selector", "dOut"}}, "refuse_write"}},
       [] { return set_default_device("64"); },
       refused_text,
       {{"/default_output", 46}}},
      {"no such device",
       {},
       [] { return set_default_device("4242"); },
       refused_text,
       {{"/default_output", 46}}},
      {"not an id",
       {},
       [] { return set_default_device("64 "); },
       unknown_text,
       {{"/default_output", 46}}},
      {"set_volume on the headset: its output",
       {},
       [] { return set_volume("64", 0.5f); },
       std::nullopt,
       {{headset + "/output/volume/0", 0.5}, {headset + "/input/volume/0", 0.3}}},
      {"set_volume on a microphone: its input",
       {},
       [] { return set_volume("38", 0.25f); },
       std::nullopt,
       {{mic + "/volume/0", 0.25}}},
      {"set_volume without id: the default output",
       {},
       [] { return set_volume(std::nullopt, 2.0f); },
       std::nullopt,
       {{speakers + "/volume/0", 1.0}}},
      {"set_volume without a readable default: device 0",
       {{"coreaudio.get", {{"selector", "dOut"}}}},
       [] { return set_volume(std::nullopt, 0.5f); },
       volume_text,
       {{speakers + "/volume/0", 0.25}}},
      {"set_volume with a bad id", {}, [] { return set_volume("-1", 0.5f); }, unknown_text, {}},
  };
  // A well-formed id that names no device gets past parsing and fails at the write with
  // refused_text; only text that is not an id answers unknown_text. 64 becomes the default output,
  // or the default input when its output stream count cannot be read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json list = devices();
    // 73 sits at index 5 with element 0 and two channels; it shows the fallback to channels when
    // element 0 refuses its write.
    list.push_back(device(73, "Repli", side({{"0", 0.75}, {"1", 0.25}, {"2", 0.25}}), nullptr));
    // 74's fixed list marks element 0 and channel 1 as present but not settable, so only channel 2
    // takes the 0.5, while 0.75 and 0.25 stay.
    list.push_back(device(
        74, "Fixe",
        side({{"0", 0.75}, {"1", 0.25}, {"2", 0.25}}, std::nullopt, {"volume/0", "volume/1"}),
        nullptr));
    use(list);
    // Without this replacement, a refuse_write from one case would still fire in the next.
    add_faults(c.faults);
    // set_volume picks a device's output when it has one and its input otherwise. Without an id it
    // uses the default output; when that read fails it ends on device 0 and answers volume_text.
    auto done = c.change();
    if (c.failure) {
      EXPECT_EQ(done, std::unexpected(*c.failure));
    } else {
      EXPECT_TRUE(done) << done.error();
    }
    // Also checked after failing changes, so a refused change that still wrote something is
    // caught.
    for (const auto& [pointer, want] : c.after) EXPECT_EQ(audio(pointer), want) << pointer;
  }
}

// 80 has no mute property, so muting writes volume 0.0 and unmuting writes 0.8, and the listing
// reports those volumes with muted false.
TEST_F(Sound, AnInputMutedThroughItsVolumeListsTheVolumeAndNotMuted) {
  ASSERT_TRUE(set_device_mute(80, Scope::input, true));
  EXPECT_EQ(json::to_text(list_audio_devices().inputs.back()),
            R"({"id":"80","name":"Micro USB","default":false,"volume":0.0,"muted":false})");
  ASSERT_TRUE(set_device_mute(80, Scope::input, false));
  EXPECT_EQ(json::to_text(list_audio_devices().inputs.back()),
            R"({"id":"80","name":"Micro USB","default":false,"volume":0.8,"muted":false})");
}

// The default microphone before a toggle, and what the toggle answers and leaves.
struct ToggleCase {
  const char* what;
  Json microphone;  // the input side of the default input, device 38
  std::vector<Fault> faults;
  // The muted state the toggle leaves and answers, true when the microphone ends up muted, or the
  // failure text.
  std::expected<bool, std::string> want;
  std::vector<std::pair<std::string, Json>> after;
};

// Each case swaps the input side of 38, which use() makes the default input.
TEST_F(Sound, TheMicrophoneToggleFlipsTheDefaultInput) {
  // Without a mute property the volume decides: 0 and 0.001 both count as muted, so the toggle
  // writes 0.8 and answers false, while 0.5 is set to 0 and answers true. A mute that cannot be
  // read counts as unmuted, so the toggle mutes.
  const ToggleCase cases[] = {
      {"muted: unmuted", side({{"0", 0.5}}, 1), {}, false, {{"/mute", 0}, {"/volume/0", 0.5}}},
      {"live at 0.5: muted", side({{"0", 0.5}}, 0), {}, true, {{"/mute", 1}, {"/volume/0", 0.5}}},
      {"no mute at 0: volume 0.8", side({{"0", 0.0}}), {}, false, {{"/volume/0", 0.8f}}},
      {"no mute at 0.001: still silent", side({{"0", 0.001}}), {}, false, {{"/volume/0", 0.8f}}},
      {"no mute at 0.5: volume 0", side({{"0", 0.5}}), {}, true, {{"/volume/0", 0.0}}},
      {"mute unreadable at 0.5: muted",
       side({{"0", 0.5}}, 1),
       {{"coreaudio.get", {{"selector", "mute"}}}},
       true,
       {{"/mute", 1}}},
      {"no default input",
       side({{"0", 0.5}}, 0),
       {{"coreaudio.get", {{"selector", "dIn "}}}},
       std::unexpected(volume_text),
       {{"/mute", 0}, {"/volume/0", 0.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json list = devices();
    // Replaces the whole input side, so a case built without mute removes the property 38 normally
    // has.
    list[0]["input"] = c.microphone;
    use(list);
    add_faults(c.faults);
    EXPECT_EQ(toggle_default_input_mute(), c.want);
    for (const auto& [pointer, want] : c.after) {
      EXPECT_EQ(audio("/devices/0/input" + pointer), want) << pointer;
    }
  }
}

// The first two toggles use 38's mute property. After the default input switches to 80, which has
// no mute and starts at volume 0, the toggles write 0.8, 0 and then 0.8 again.
TEST_F(Sound, TogglingTwiceMutesThenUnmutes) {
  EXPECT_EQ(toggle_default_input_mute(), true);
  EXPECT_EQ(toggle_default_input_mute(), false);
  EXPECT_EQ(audio("/devices/0/input/mute"), 0);
  use(devices(), 46, 80);  // no mute property: through the volume, and back to 0.8
  EXPECT_EQ(toggle_default_input_mute(), false);
  EXPECT_EQ(toggle_default_input_mute(), true);
  EXPECT_EQ(toggle_default_input_mute(), false);
  EXPECT_EQ(audio("/devices/4/input/volume/0"), 0.8f);
}

}  // namespace
}  // namespace lumivane::sound
