/*
 * Tests the settings JSON codec. Settings can be written as compact text or as indented text, and
 * read back either from text or from a value already parsed by json::parse_arguments. Golden
 * strings pin the default document byte for byte, and rich_settings must come back equal from
 * every writer through every reader. Other cases check that absent members keep their defaults one
 * by one, the exact written form of awkward numbers and strings, and the exact message for each
 * refusal. The value reader is also checked for visiting keys in byte order and for taking a
 * rule's zone as an object or an array.
 */
#include "src/store/settings_json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "foundation/json/parse.hpp"

namespace lumivane {
namespace {

// Compact output for Settings{}. Sections come in a fixed declaration order rather than sorted
// ("general" before "displays"), so reordering the writer's fields changes this text. An absent
// optional such as startupScenario is written as null, not left out.
constexpr std::string_view default_compact =
    R"({"version":1,"general":{"autostart":true,"startMinimized":false,"closeToTray":true,)"
    R"("restoreDisplaysOnExit":false,"startupScenario":null,"reviewAsked":false,)"
    R"("textSize":"normal","theme":"auto","trayPinned":true},"displays":{"disabled":[],)"
    R"("warmthEnabled":false,"warmth":40,"aliases":{},"known":[],"savers":[]},)"
    R"("taskbar":{"effect":"normal","color":"#0B0D1ACC"},"windows":{"hotkeys":true,"gap":8,)"
    R"("profiles":[],"rules":[],"titleButtons":true,"titleButtonsBottom":true},)"
    R"("power":{"keepAwake":false},"scenarios":[],"startMenu":{"winKey":false,)"
    R"("align":"center","pinned":[],"showRecent":true,"showFolders":true}})";

// The same document from the indented writer: two spaces per level, ": " after each key, empty
// lists and maps kept inline as [] and {}, and no newline after the final brace.
constexpr std::string_view default_indented = R"({
  "version": 1,
  "general": {
    "autostart": true,
    "startMinimized": false,
    "closeToTray": true,
    "restoreDisplaysOnExit": false,
    "startupScenario": null,
    "reviewAsked": false,
    "textSize": "normal",
    "theme": "auto",
    "trayPinned": true
  },
  "displays": {
    "disabled": [],
    "warmthEnabled": false,
    "warmth": 40,
    "aliases": {},
    "known": [],
    "savers": []
  },
  "taskbar": {
    "effect": "normal",
    "color": "#0B0D1ACC"
  },
  "windows": {
    "hotkeys": true,
    "gap": 8,
    "profiles": [],
    "rules": [],
    "titleButtons": true,
    "titleButtonsBottom": true
  },
  "power": {
    "keepAwake": false
  },
  "scenarios": [],
  "startMenu": {
    "winKey": false,
    "align": "center",
    "pinned": [],
    "showRecent": true,
    "showFolders": true
  }
})";

// A document that uses every kind: lists, the map, optionals present and absent, odd floats.
Settings rich_settings() {
  Settings s;
  s.version = 3;
  // An empty string must stay distinct from an absent optional; it is written as "" rather than
  // null.
  s.general.startup_scenario = "";
  // Holds a quote, a backslash, a tab, a control byte and a non-ASCII letter. The first four must
  // be escaped, and é is kept as raw UTF-8.
  s.general.theme = "d\"ark\\\t\x1F é";
  // Repeated and empty entries must survive, so lists are neither deduplicated nor filtered.
  s.displays.disabled = {"a", "a", ""};
  // 4294967295 is the largest u32. One more is refused by the text reader.
  s.displays.warmth = 4294967295u;
  // The map orders its keys by bytes, so "10" comes before "9" and "B" before "a", in memory and
  // in the written text.
  s.displays.aliases = {{"B", "b"}, {"a", "x"}, {"10", ""}, {"9", "neuf"}};
  // -1920 and 2147483647 are at or inside the i32 range (2147483648 is refused). The second entry
  // is all defaults.
  s.displays.known = {{"610-a050-u1", -1920, 2147483647, true}, {}};
  s.displays.savers = {{"d", false, 0, "image", std::string(), false, true}, {}};
  s.taskbar.color = "#abc";
  s.windows.gap = 0;
  s.windows.profiles = {
      {"p", "Profil", "2024", true, {{"C:\\x.exe", "T", "C", -1, -2, -3, -4, "max"}}}};
  // The first zone needs 16 digits for 1/3 and keeps the sign of -0.0. Its 1e16 and 1e-7 use
  // exponent forms. The second rule leaves monitor and zone absent and uses the u8 maximum opacity
  // 255.
  s.windows.rules = {{"r", false, "x", "m", Zone{1.0 / 3.0, -0.0, 1e16, 1e-7}, true, 0},
                     {"", true, "", std::nullopt, std::nullopt, false, 255},
                     {"z", true, "", std::nullopt, Zone{}, false, 128}};
  Scenario full;
  full.id = "18c3f0a1b2c3";
  full.name = "Soirée";
  full.hotkey = "  ";
  full.schedule = {"08:00", "20:30"};
  // 0.3f must be written as the shortest decimal that reads back to the same float, "0.3", not its
  // longer double expansion.
  full.actions = {
      std::vector<std::string>{}, "plan", true, "blur", "42", 0.3f, "p", false, 0u, true};
  Scenario odd;
  // One step above 0.55f, this value needs more digits than 0.55 to round-trip exactly.
  odd.actions.volume = std::nextafter(0.55f, 1.0f);
  Scenario tiny;
  // The negative float closest to zero. It is written as -1e-45 and must read back with its sign
  // and exact bits.
  tiny.actions.volume = -std::numeric_limits<float>::denorm_min();
  s.scenarios = {full, odd, tiny, Scenario{}};
  s.power.keep_awake = true;
  s.start_menu.pinned = {"x", "x"};
  return s;
}

// Each helper returns one writer's full output for s.
std::string compact(const Settings& s) { return settings_to_json(s); }

std::string indented(const Settings& s) {
  std::string out;
  serialize_settings_pretty(out, s);
  return out;
}

// Any change to the defaults or the layout of either writer must show up here as a text
// difference.
TEST(SettingsJson, DefaultDocumentGoldenTexts) {
  EXPECT_EQ(compact(Settings{}), default_compact);
  EXPECT_EQ(indented(Settings{}), default_indented);
}

// All of these read as the defaults. Whitespace around the object is allowed, and unknown keys
// with any nested content are skipped. Keys that differ only in case or spelling, such as
// "Version" and "start_menu", count as unknown rather than as aliases.
TEST(SettingsJson, EmptyObjectsReadAsDefaults) {
  for (const char* text :
       {"{}", " {} \n\t\r", R"({"other":[1,{"x":null}]})",
        R"({"general":{},"displays":{},"taskbar":{},"windows":{},"power":{},"startMenu":{}})",
        R"({"Version":2,"start_menu":{"winKey":true}})"}) {
    auto read = read_settings_text(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(*read, Settings{}) << text;
    // The same text, first parsed into a value, must give the same result through the value
    // reader.
    auto argument = read_settings_value(*json::parse_arguments(text));
    ASSERT_TRUE(argument) << text;
    EXPECT_EQ(*argument, Settings{}) << text;
  }
}

// A partly given record changes only the members given. For example, a saver written as {} equals
// ScreenSaver{}, and a profile window with only exe keeps every other member at its default.
TEST(SettingsJson, NestedRecordsTakeTheirDefaultsMemberByMember) {
  auto read = read_settings_text(
      R"({"general":{"theme":"dark"},"displays":{"savers":[{}],"known":[{"id":"k"}]},)"
      R"("windows":{"rules":[{"exe":"x"}],"profiles":[{"name":"n","windows":[{"exe":"e"}]}]},)"
      R"("scenarios":[{}]})");
  ASSERT_TRUE(read) << read.error();
  Settings expected;
  expected.general.theme = "dark";
  expected.displays.savers = {ScreenSaver{}};
  expected.displays.known.emplace_back().id = "k";
  expected.windows.rules.emplace_back().exe = "x";
  auto& profile = expected.windows.profiles.emplace_back();
  profile.name = "n";
  profile.windows.emplace_back().exe = "e";
  expected.scenarios = {Scenario{}};
  EXPECT_EQ(*read, expected);
  // The written form shows the defaults filled in: absent optionals as null, enabled true and
  // opacity 255.
  EXPECT_NE(compact(*read).find(
                R"("rules":[{"id":"","enabled":true,"exe":"x","monitor":null,"zone":null,)"
                R"("topmost":false,"opacity":255}])"),
            std::string::npos);
  EXPECT_NE(compact(*read).find(
                R"("scenarios":[{"id":"","name":"","color":"","icon":"","hotkey":null,)"
                R"("schedule":[],"actions":{"displaysOff":null,"powerPlan":null,)"
                R"("darkMode":null,"taskbarEffect":null,"audioOutput":null,"volume":null,)"
                R"("layoutProfile":null,"keepAwake":null,"warmth":null,"notifications":null}}])"),
            std::string::npos);
}

// Each reader must return exactly rich_settings from the writers' output.
TEST(SettingsJson, RoundTripsThroughEveryReaderAndWriter) {
  const Settings s = rich_settings();
  auto from_compact = read_settings_text(compact(s));
  ASSERT_TRUE(from_compact) << from_compact.error();
  EXPECT_EQ(*from_compact, s);
  auto from_indented = read_settings_text(indented(s));
  ASSERT_TRUE(from_indented) << from_indented.error();
  EXPECT_EQ(*from_indented, s);
  auto from_argument = read_settings_value(*json::parse_arguments(compact(s)));
  ASSERT_TRUE(from_argument) << from_argument.error();
  EXPECT_EQ(*from_argument, s);
  // EXPECT_EQ compares floats by value, and -0.0 equals 0.0 under that. So the volumes are
  // compared by bit pattern, and the zone's -0.0 is checked with signbit.
  for (const Settings* read : {&*from_compact, &*from_indented, &*from_argument}) {
    for (std::size_t i = 0; i < s.scenarios.size(); ++i) {
      const auto& want = s.scenarios[i].actions.volume;
      const auto& got = read->scenarios[i].actions.volume;
      ASSERT_EQ(want.has_value(), got.has_value());
      if (want) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*want), std::bit_cast<std::uint32_t>(*got));
      }
    }
    EXPECT_TRUE(std::signbit(read->windows.rules[0].zone->y));
  }
  // Rewriting what the indented text gave back yields the same compact text as the source.
  EXPECT_EQ(compact(*from_indented), compact(s));
}

TEST(SettingsJson, WrittenFormsOfOddValues) {
  const std::string text = compact(rich_settings());
  EXPECT_NE(text.find(R"("aliases":{"10":"","9":"neuf","B":"b","a":"x"})"), std::string::npos);
  EXPECT_NE(text.find(R"("zone":{"x":0.3333333333333333,"y":-0.0,"w":1e+16,"h":1e-7})"),
            std::string::npos);
  // The trailing comma makes sure the whole number is 0.3 and not a longer decimal that begins
  // with it.
  EXPECT_NE(text.find(R"("volume":0.3,)"), std::string::npos);
  EXPECT_NE(text.find(R"("volume":-1e-45,)"), std::string::npos);
  EXPECT_NE(text.find(R"("theme":"d\"ark\\\t\u001f é")"), std::string::npos);
  EXPECT_NE(text.find(R"("known":[{"id":"610-a050-u1","x":-1920,"y":2147483647,"primary":true})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("startupScenario":"",)"), std::string::npos);
  EXPECT_NE(text.find(R"("file":"",)"), std::string::npos);

  // Infinity has no JSON form, so it is written as null. Reading 1e39, beyond float range but
  // within double, gives infinity rather than a refusal, while 1e400 is refused outright.
  Settings infinite;
  infinite.scenarios.emplace_back().actions.volume = std::numeric_limits<float>::infinity();
  EXPECT_NE(compact(infinite).find(R"("volume":null)"), std::string::npos);
  auto volume = read_settings_text(R"({"scenarios":[{"actions":{"volume":1e39}}]})");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->scenarios[0].actions.volume, std::numeric_limits<float>::infinity());
  // A whole number read into a float is written back with a fraction, as 1.0.
  auto whole = read_settings_text(R"({"scenarios":[{"actions":{"volume":1}}]})");
  EXPECT_NE(compact(*whole).find(R"("volume":1.0)"), std::string::npos);
}

// A non-empty list opens a line per element one level deeper: "pinned" sits at four spaces and its
// items at six.
TEST(SettingsJson, IndentedNonEmptyListsOneElementPerLine) {
  Settings s;
  s.start_menu.pinned = {"a", "b"};
  EXPECT_NE(indented(s).find("    \"pinned\": [\n      \"a\",\n      \"b\"\n    ],\n"),
            std::string::npos);
}

// Failures of the text readers: the message before " at line …".
std::string text_failure(std::string_view text) {
  // Returns "read" on success, so a case that unexpectedly parses shows up as a mismatch. rfind
  // takes the last " at line ", keeping any earlier occurrence inside the message.
  auto read = read_settings_text(text);
  if (read) return "read";
  const auto at = read.error().rfind(" at line ");
  EXPECT_NE(at, std::string::npos) << read.error();
  return read.error().substr(0, at);
}

// Integer members refuse any number written with a fraction or an exponent. That includes 8.0, 1e1
// (reported as 10.0) and -0 (reported as -0.0). Duplicate keys are refused in every record, even
// when one spelling uses an escape, while the aliases map accepts them.
TEST(SettingsJson, TextReaderRefusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"windows":{"gap":8.0}})", "invalid type: floating point `8.0`, expected u32"},
      {R"({"windows":{"gap":-0}})", "invalid type: floating point `-0.0`, expected u32"},
      {R"({"windows":{"gap":1e1}})", "invalid type: floating point `10.0`, expected u32"},
      {R"({"windows":{"gap":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"windows":{"gap":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"windows":{"gap":"8"}})", "invalid type: string \"8\", expected u32"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"general":null})", "invalid type: null, expected struct General"},
      {R"({"general":"x"})", "invalid type: string \"x\", expected struct General"},
      {R"({"general":[]})", "invalid type: sequence, expected struct General"},
      {R"({"general":{"autostart":1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"general":{"textSize":null}})", "invalid type: null, expected a string"},
      {R"({"scenarios":{}})", "invalid type: map, expected a sequence"},
      {R"({"scenarios":[null]})", "invalid type: null, expected struct Scenario"},
      {R"({"scenarios":[{"actions":null}]})",
       "invalid type: null, expected struct ScenarioActions"},
      {R"({"scenarios":[{"actions":{"darkMode":"x"}}]})",
       "invalid type: string \"x\", expected a boolean"},
      {R"({"scenarios":[{"actions":{"warmth":40.5}}]})",
       "invalid type: floating point `40.5`, expected u32"},
      {R"({"scenarios":[{"actions":{"volume":"x"}}]})", "invalid type: string \"x\", expected f32"},
      {R"({"displays":{"aliases":null}})", "invalid type: null, expected a map"},
      {R"({"displays":{"aliases":{"a":1}}})", "invalid type: integer `1`, expected a string"},
      {R"({"displays":{"known":[{"x":2147483648}]}})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"startMenu":{"pinned":[1]}})", "invalid type: integer `1`, expected a string"},
      {R"({"windows":{"rules":[{"opacity":256}]}})", "invalid value: integer `256`, expected u8"},
      {R"({"windows":{"rules":[{"opacity":255.0}]}})",
       "invalid type: floating point `255.0`, expected u8"},
      {R"({"windows":{"rules":[{"zone":[0,0,1,1]}]}})",
       "invalid type: sequence, expected struct Zone"},
      {R"({"windows":{"rules":[{"zone":{"x":"1"}}]}})", "invalid type: string \"1\", expected f64"},
      {R"({"power":{"keepAwake":false,"keepAwake":true}})", "duplicate field `keepAwake`"},
      {R"({"power":{},"power":{}})", "duplicate field `power`"},
      {R"({"scenarios":[{"actions":{"powerPlan":null,"powerPlan":"x"}}]})",
       "duplicate field `powerPlan`"},
      {R"({"windows":{"rules":[{"zone":{"x":1,"x":2}}]}})", "duplicate field `x`"},
      {R"({"general":{"\u0074heme":"a","theme":"b"}})", "duplicate field `theme`"},
      {"{} 1", "trailing characters"},
      {"\xEF\xBB\xBF{}", "byte order mark not allowed"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_failure(c.text), c.message) << c.text;
  // Refused without checking the message: empty text, an unclosed object, a missing comma, strings
  // that are not valid UTF-8, and a number outside double range.
  for (const char* text : {"", "{", "{\"a\":[1 2]}", "{\"general\":{\"theme\":\"\xC3\"}}",
                           "{\"x\":\"\xFF\"}", "{\"a\":1e400}"}) {
    EXPECT_FALSE(read_settings_text(text)) << text;
  }
}

TEST(SettingsJson, ANulByteAfterTheDocumentIsNotItsEnd) {
  // The explicit length of 14 keeps the NUL and the second object: 2 bytes for "{}", 1 for the NUL
  // and 11 for the rest. A NUL must count as trailing input, not as the end.
  EXPECT_FALSE(read_settings_text(std::string("{}\0{\"power\":1}", 14)));
  // Refused even when only whitespace sits between the document and the NUL.
  EXPECT_FALSE(read_settings_text(std::string("{}\n\0", 4)));
}

// Unlike record members, a repeated alias key is accepted and the later value replaces the earlier
// one.
TEST(SettingsJson, AliasesKeepTheLastValueOfARepeatedKey) {
  auto read = read_settings_text(R"({"displays":{"aliases":{"b":"1","a":"2","b":"3"}}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->displays.aliases, (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
}

TEST(SettingsJson, EscapedKeyIsTheMembersKey) {
  auto read = read_settings_text(R"({"general":{"\u0074heme":"dark"}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->general.theme, "dark");
}

TEST(SettingsJson, UnknownKeysMayHoldAnyDepthButMustParse) {
  // Skipped values may nest 1000 levels deep, at the top level and inside a record, yet must still
  // be well formed. The "1,]" inside the deep array makes the whole text fail.
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  auto read = read_settings_text(R"({"unknown":)" + deep + R"(,"power":{"x":)" + deep +
                                 R"(,"keepAwake":true}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->power.keep_awake);
  const std::string broken = std::string(1000, '[') + "1,]" + std::string(999, ']');
  EXPECT_FALSE(read_settings_text(R"({"unknown":)" + broken + "}"));
}

TEST(SettingsJson, ArgumentReaderVisitsKeysInByteOrder) {
  // Three members are wrong, but keys are visited as "gap", "hotkeys", "titleButtons" in byte
  // order, so the reported error is gap's.
  auto read = read_settings_value(
      *json::parse_arguments(R"({"windows":{"titleButtons":1,"gap":"8","hotkeys":null}})"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid type: string \"8\", expected u32");
  auto general = read_settings_value(*json::parse_arguments(R"({"windows":{},"general":5})"));
  EXPECT_EQ(general.error(), "invalid type: integer `5`, expected struct General");
}

TEST(SettingsJson, ArgumentReaderReadsARulesZoneLikeACommandArgument) {
  // Unlike the text reader, which refuses an array zone, the value reader accepts up to four
  // numbers and fills the rest with 0. It ignores an unknown key such as "width":
  // {"x":1,"width":2} gives Zone{1,0,0,0}. null leaves the zone absent.
  auto read = read_settings_value(*json::parse_arguments(
      R"({"windows":{"rules":[{"zone":[0.5]},{"zone":{"x":1,"width":2}},{"zone":null}]}})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->windows.rules[0].zone, (Zone{0.5, 0, 0, 0}));
  EXPECT_EQ(read->windows.rules[1].zone, (Zone{1, 0, 0, 0}));
  EXPECT_EQ(read->windows.rules[2].zone, std::nullopt);
  auto too_long = read_settings_value(
      *json::parse_arguments(R"({"windows":{"rules":[{"zone":[1,2,3,4,5]}]}})"));
  EXPECT_EQ(too_long.error(), "invalid length 5, expected fewer elements in array");
}

TEST(SettingsJson, VersionIsGivenAsRead) {
  // The version is kept as read, not replaced by the current one.
  EXPECT_EQ(read_settings_text(R"({"version":7})")->version, 7u);
  EXPECT_EQ(read_settings_value(*json::parse_arguments(R"({"version":5})"))->version, 5u);
}

}  // namespace
}  // namespace lumivane
