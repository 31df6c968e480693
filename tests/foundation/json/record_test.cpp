/*
 * Tests the record tables that map C++ structs to JSON. A json_record overload per struct, found
 * through Of<T>, lists its fields; to_text and append write them. read_text reads them back from
 * text, with positions in its errors, and read_value reads them from a parsed argument value. The
 * tests cover key order, defaults for missing keys, both readers' messages, the optional array
 * form, required members, maps that keep document order, length bounds and a member with its own
 * writer.
 */
#include "foundation/json/record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/parse.hpp"
#include "foundation/json/record_read.hpp"

namespace lumivane::json {
namespace {

// n's default of -1 appears in written text wherever an Inner was default-built, as in the first
// element of Sample::list.
struct Inner {
  std::int32_t n = -1;
  std::optional<std::string> note;
  bool operator==(const Inner&) const = default;
};

// Declared in another order than its table, to show that the table gives the key order.
struct Sample {
  std::optional<bool> maybe;
  std::string text = "t";
  bool flag = false;
  std::uint8_t small = 7;
  std::uint32_t count = 0;
  double ratio = 0.5;
  float level = 0.1f;
  std::vector<std::string> tags;
  std::map<std::string, std::string> names;
  Inner inner;
  std::vector<Inner> list;
  bool operator==(const Sample&) const = default;
};

// The leading string is the type name used in messages such as "expected struct Inner".
constexpr auto json_record(Of<Inner>) {
  return record("struct Inner", field("n", &Inner::n), field("note", &Inner::note));
}

// The table's order sets the written key order: text comes first and maybe seventh, unlike the
// struct's declaration order.
constexpr auto json_record(Of<Sample>) {
  return record("struct Sample", field("text", &Sample::text), field("flag", &Sample::flag),
                field("small", &Sample::small), field("count", &Sample::count),
                field("ratio", &Sample::ratio), field("level", &Sample::level),
                field("maybe", &Sample::maybe), field("tags", &Sample::tags),
                field("names", &Sample::names), field("inner", &Sample::inner),
                field("list", &Sample::list));
}

// Only the argument reader also takes the members as an array.
struct Pair {
  double a = 0;
  double b = 0;
  bool operator==(const Pair&) const = default;
};

constexpr auto json_record(Of<Pair>) {
  // with_array_form lets read_value take [a, b] positionally; read_text still refuses a sequence.
  return record("struct Pair", field("a", &Pair::a), field("b", &Pair::b)).with_array_form();
}

// Written only: no expected-type text, and a member with its own text.
struct Swatch {
  std::uint32_t rgb = 0;
  std::optional<Pair> at;
};

// Writes "#" followed by six lowercase hex digits, shifting from bit 20 down in steps of 4. For
// example, 0x0b0d1a gives "#0b0d1a". Bits above the lowest 24 are not written.
void write_hex(Writer& writer, const std::uint32_t& rgb) {
  constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                        '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[(rgb >> shift) & 0xF];
  writer.string(text);
}

constexpr auto json_record(Of<Swatch>) {
  // With no name string, Swatch has no expected-type text. write_hex replaces the default writing
  // of rgb.
  return record(field("rgb", &Swatch::rgb, &write_hex), field("at", &Swatch::at));
}

// Fills every field with edge values: a string needing escapes plus a non-ASCII character, the
// maxima of u8 and u32, and the i32 minimum written as -2147483647 - 1 so the expression stays an
// int. It also sets a std::map whose byte ordering puts "B" before "b".
Sample filled() {
  Sample s;
  s.maybe = true;
  s.text = "a\"b\\\x01é";
  s.flag = true;
  s.small = 255;
  s.count = 4294967295u;
  s.ratio = 1e16;
  s.level = 0.3f;
  s.tags = {"x", ""};
  s.names = {{"b", "2"}, {"B", "1"}};
  s.inner = {-2147483647 - 1, "n"};
  s.list = {{}, {3, std::nullopt}};
  return s;
}

constexpr std::string_view filled_compact =
    R"({"text":"a\"b\\\u0001é","flag":true,"small":255,"count":4294967295,"ratio":1e+16,)"
    R"("level":0.3,"maybe":true,"tags":["x",""],"names":{"B":"1","b":"2"},)"
    R"("inner":{"n":-2147483648,"note":"n"},"list":[{"n":-1,"note":null},{"n":3,"note":null}]})";

TEST(Record, WritesInTableOrderWithNullForAbsentOptionals) {
  EXPECT_EQ(to_text(filled()), filled_compact);
  EXPECT_EQ(to_text(Sample{}),
            R"({"text":"t","flag":false,"small":7,"count":0,"ratio":0.5,"level":0.1,)"
            R"("maybe":null,"tags":[],"names":{},"inner":{"n":-1,"note":null},"list":[]})");
  // The indented layout uses two spaces per level and ": " after each key.
  EXPECT_EQ(to_text(Inner{}, Layout::indented), "{\n  \"n\": -1,\n  \"note\": null\n}");
  EXPECT_EQ(to_text(std::vector<Inner>{{}}, Layout::indented),
            "[\n  {\n    \"n\": -1,\n    \"note\": null\n  }\n]");
  // append adds to the existing string instead of replacing it.
  std::string out = "x";
  append(out, std::vector<Inner>{});
  EXPECT_EQ(out, "x[]");
}

TEST(Record, BothReadersGiveBackWhatWasWritten) {
  // Both layouts must round-trip through both readers to a struct equal to filled().
  for (const auto layout : {Layout::compact, Layout::indented}) {
    const std::string text = to_text(filled(), layout);
    auto from_text = read_text<Sample>(text);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, filled());
    auto from_value = read_value<Sample>(*parse_arguments(text));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, filled());
  }
}

TEST(Record, MissingKeysKeepDefaultsAndUnknownKeysAreSkipped) {
  // The second text holds only an unknown key, a key that differs from flag by case, an empty
  // inner and a null maybe. All of these leave Sample{} unchanged.
  const char* texts[] = {
      "{}",
      R"({"inner": {}, "other": [[{"text": 1}]], "Flag": true, "maybe": null})",
  };
  for (const char* text : texts) {
    EXPECT_EQ(read_text<Sample>(text), Sample{}) << text;
    EXPECT_EQ(read_value<Sample>(*parse_arguments(text)), Sample{}) << text;
  }
  // A key written with escapes is the member's key once decoded.
  EXPECT_EQ(read_text<Sample>(R"({"fl\u0061g": true})")->flag, true);
}

// Each case gives the text reader's message, which is followed by a position, and the value
// reader's message when it differs. nullptr means the two messages are the same; an empty string
// means read_value succeeds.
TEST(Record, ReaderMessages) {
  const struct {
    const char* input;
    const char* text_message;  // the text reader's, without its position
    const char* value_message;
  } cases[] = {
      {"null", "invalid type: null, expected struct Sample", nullptr},
      {"[]", "invalid type: sequence, expected struct Sample", nullptr},
      {R"({"flag": null})", "invalid type: null, expected a boolean", nullptr},
      {R"({"small": 8.0})", "invalid type: floating point `8.0`, expected u8", nullptr},
      {R"({"count": -1})", "invalid value: integer `-1`, expected u32", nullptr},
      {R"({"ratio": "1"})", "invalid type: string \"1\", expected f64", nullptr},
      {R"({"maybe": 1})", "invalid type: integer `1`, expected a boolean", nullptr},
      {R"({"tags": {}})", "invalid type: map, expected a sequence", nullptr},
      {R"({"tags": [1]})", "invalid type: integer `1`, expected a string", nullptr},
      {R"({"names": []})", "invalid type: sequence, expected a map", nullptr},
      {R"({"names": {"a": false}})", "invalid type: boolean `false`, expected a string", nullptr},
      {R"({"inner": "i"})", "invalid type: string \"i\", expected struct Inner", nullptr},
      {R"({"list": [{"n": 2147483648}]})", "invalid value: integer `2147483648`, expected i32",
       nullptr},
      // Text keys are visited as written, argument keys in byte order.
      {R"({"text": 1, "count": true})", "invalid type: integer `1`, expected a string",
       "invalid type: boolean `true`, expected u32"},
      // A repeated key: only text can hold one (a parsed value keeps the last).
      {R"({"maybe": null, "maybe": true})", "duplicate field `maybe`", ""},
  };
  for (const auto& c : cases) {
    auto from_text = read_text<Sample>(c.input);
    ASSERT_FALSE(from_text) << c.input;
    EXPECT_TRUE(from_text.error().starts_with(std::string(c.text_message) + " at line 1 column "))
        << from_text.error();
    auto from_value = read_value<Sample>(*parse_arguments(c.input));
    const std::string value_message = c.value_message ? c.value_message : c.text_message;
    // The empty message marks the duplicate-key case, where parse_arguments has already kept the
    // last value.
    if (value_message.empty()) {
      EXPECT_TRUE(from_value) << c.input;
    } else {
      ASSERT_FALSE(from_value) << c.input;
      EXPECT_EQ(from_value.error(), value_message);
    }
  }
  // Column 13 is the closing brace just after the broken literal; in "{} {}", column 4 is the
  // second opening brace.
  EXPECT_EQ(read_text<Sample>(R"({"flag": tru})").error(), "invalid literal at line 1 column 13");
  EXPECT_EQ(read_text<Sample>("{} {}").error(), "trailing characters at line 1 column 4");
  // Even a skipped value must be well formed.
  EXPECT_FALSE(read_text<Sample>(R"({"other": [1,]})"));
}

TEST(Record, ArrayFormOnlyForArgumentsOfRecordsThatTakeIt) {
  const auto value = [](const char* text) { return read_value<Pair>(*parse_arguments(text)); };
  EXPECT_EQ(value("[1, 2]"), (Pair{1, 2}));
  // Missing trailing elements keep their defaults, so [0.5] sets only a.
  EXPECT_EQ(value("[0.5]"), (Pair{0.5, 0}));
  EXPECT_EQ(value("[]"), Pair{});
  EXPECT_EQ(value(R"({"b": 2})"), (Pair{0, 2}));
  // Extra elements are refused, and the message gives the count found.
  EXPECT_EQ(value("[1, 2, 3]").error(), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value(R"([1, "2"])").error(), "invalid type: string \"2\", expected f64");
  EXPECT_EQ(value("true").error(), "invalid type: boolean `true`, expected struct Pair");
  EXPECT_EQ(read_text<Pair>("[1, 2]").error(),
            "invalid type: sequence, expected struct Pair at line 1 column 1");
}

// Required members and a map that keeps the document's order.
struct Offer {
  std::string name;
  std::optional<std::string> note;
  OrderedMap<Inner> parts;
};

constexpr auto json_record(Of<Offer>) {
  // required makes name and parts mandatory in both readers, while note may still be absent.
  return record("struct Offer", required("name", &Offer::name), field("note", &Offer::note),
                required("parts", &Offer::parts));
}

TEST(Record, RequiredMembersAndOrderedMaps) {
  // Key z appears twice, so the map keeps z's first place but the later value 3. The unknown key x
  // and its nested array are skipped.
  const auto offer = read_text<Offer>(
      R"({"parts": {"z": {"n": 1}, "a": {"n": 2}, "z": {"n": 3}}, "name": "o", "x": [[]]})");
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_EQ(offer->parts.entries().size(), 2u);
  EXPECT_EQ(offer->parts.entries()[0].first, "z");  // the first place, the later value
  EXPECT_EQ(offer->parts.entries()[0].second.n, 3);
  EXPECT_EQ(offer->parts.entries()[1].first, "a");
  EXPECT_EQ(
      to_text(*offer),
      R"({"name":"o","note":null,"parts":{"z":{"n":3,"note":null},"a":{"n":2,"note":null}}})");

  // The position reported for a missing field is the object's closing brace, which is column 13
  // here.
  EXPECT_EQ(read_text<Offer>(R"({"parts": {}})").error(),
            "missing field `name` at line 1 column 13");
  EXPECT_EQ(read_text<Offer>(R"({"name": "o", "note": null})").error(),
            "missing field `parts` at line 1 column 27");
  EXPECT_EQ(read_text<Offer>(R"({"name": "o", "parts": []})").error(),
            "invalid type: sequence, expected a map at line 1 column 24");
  EXPECT_EQ(read_value<Offer>(*parse_arguments(R"({"name": "o"})")).error(),
            "missing field `parts`");
  EXPECT_TRUE(read_value<Offer>(*parse_arguments(R"({"name": "o", "parts": {}})")));
}

// A million entries, every other key given again: each keeps its first place and its last
// value (the reading is linear; bench/json_map_bench.cpp measures it).
TEST(Record, OrderedMapsOfAMillionEntries) {
  // Each key from 0 to 499999 is written twice, first with value i and then with i + keys. Every
  // entry must therefore sit at position i with value keys + i.
  constexpr std::uint32_t keys = 500'000;
  std::string text = "{";
  for (std::uint32_t i = 0; i < 2 * keys; ++i) {
    if (i > 0) text += ',';
    text += "\"" + std::to_string(i % keys) + "\":" + std::to_string(i);
  }
  text += "}";
  const auto map = read_text<OrderedMap<std::uint32_t>>(text);
  ASSERT_TRUE(map) << map.error();
  ASSERT_EQ(map->size(), keys);
  // A step of 9973 samples 51 entries. find must return the address of the stored value itself.
  for (std::uint32_t i = 0; i < keys; i += 9973) {
    EXPECT_EQ(map->entries()[i].first, std::to_string(i));
    EXPECT_EQ(map->entries()[i].second, keys + i);
    EXPECT_EQ(map->find(std::to_string(i)), &map->entries()[i].second);
  }
  EXPECT_EQ(map->find("x"), nullptr);
  const auto parsed = read_value<OrderedMap<std::uint32_t>>(*parse_arguments(text));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), keys);
}

// Bounded members: met, read; passed, refused where the reader stands (a sequence or a map
// before its next element).
struct Bounded {
  std::string word;
  std::optional<std::string> maybe;
  std::vector<std::uint8_t> list;
  OrderedMap<std::uint8_t> map;
};

constexpr auto json_record(Of<Bounded>) {
  // at_most counts bytes for strings and entries for sequences and maps. A repeated map key counts
  // once, so {"a":1,"a":2} passes a bound of 1.
  return record("struct Bounded", field("word", &Bounded::word).at_most(3),
                field("maybe", &Bounded::maybe).at_most(2),
                field("list", &Bounded::list).at_most(2), field("map", &Bounded::map).at_most(1));
}

TEST(Record, BoundedMembers) {
  const struct {
    const char* text;
    const char* read_text_answer;  // the text reader's, "ok" when read
    const char* read_value_answer;
  } cases[] = {
      {R"({"word":"abc","maybe":"ab","list":[1,2],"map":{"a":1,"a":2}})", "ok", "ok"},
      {R"({"maybe":null})", "ok", "ok"},
      {R"({"word":"abcd"})", "invalid length 4, expected at most 3 bytes at line 1 column 14",
       "invalid length 4, expected at most 3 bytes"},
      {R"({"maybe":"abc"})", "invalid length 3, expected at most 2 bytes at line 1 column 14",
       "invalid length 3, expected at most 2 bytes"},
      {R"({"list":[1,2,3,4]})", "invalid length, expected at most 2 entries at line 1 column 14",
       "invalid length, expected at most 2 entries"},
      {R"({"map":{"a":1,"b":2}})", "invalid length, expected at most 1 entries at line 1 column 19",
       "invalid length, expected at most 1 entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = read_text<Bounded>(c.text);
    // The text positions show where refusal happens. For the list, column 14 is the third element,
    // reached after two were read. For the map, column 19 is the second key's value.
    EXPECT_EQ(text ? "ok" : text.error(), c.read_text_answer);
    const auto value = read_value<Bounded>(*parse_arguments(c.text));
    EXPECT_EQ(value ? "ok" : value.error(), c.read_value_answer);
  }
}

TEST(Record, MemberWithItsOwnWriter) {
  // -0.0 keeps its sign and a whole double is written with ".0", while the present optional Pair
  // is written as an object.
  EXPECT_EQ(to_text(Swatch{0x0b0d1a, Pair{1, -0.0}}),
            R"({"rgb":"#0b0d1a","at":{"a":1.0,"b":-0.0}})");
  // A default Swatch writes "#000000" for rgb and null for the absent at.
  EXPECT_EQ(to_text(std::vector<Swatch>{{}}, Layout::indented),
            "[\n  {\n    \"rgb\": \"#000000\",\n    \"at\": null\n  }\n]");
}

}  // namespace
}  // namespace lumivane::json
