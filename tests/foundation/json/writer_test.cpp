/*
 * Checks the JSON text writer: number text, string escaping, the Writer's compact and indented
 * layouts, and to_text on nlohmann values. Floats print as few digits as the value needs (0.1f
 * prints 0.1) and keep a trailing .0 on whole numbers. They switch to exponent form past a size
 * threshold, and non-finite values print as null.
 */
#include "foundation/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace lumivane::json {
namespace {

// Both helpers append to an empty string, so the result holds just the one number.
std::string f64_text(double value) {
  std::string out;
  append_f64(out, value);
  return out;
}

std::string f32_text(float value) {
  std::string out;
  append_f32(out, value);
  return out;
}

// This table marks the double thresholds. 1e15 prints in full while 1e16 takes an exponent, and
// 0.00001 prints in full while 0.000001 becomes 1e-6.
TEST(FloatText, DoublePrecisionTable) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {1.0, "1.0"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {12.25, "12.25"},
      {250.0, "250.0"},
      {8.0, "8.0"},
      {0.001, "0.001"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-1.5, "-1.5"},
      {-1e300, "-1e+300"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {123456789012345.6, "123456789012345.6"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f64_text(c.value), c.text) << c.text;
}

// Single precision moves the large threshold down: 1e12f prints in full while 1e13f takes an
// exponent, and 1e-6f stays in full while 1e-7f does not.
TEST(FloatText, SinglePrecisionTable) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {0.55f, "0.55"},
      {0.25f, "0.25"},
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {1.5e13f, "1.5e+13"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f32_text(c.value), c.text) << c.text;
}

TEST(StringLiteral, EscapesOnlyWhatJsonNeeds) {
  EXPECT_EQ(string_literal("a\"b\\c\td\x1F"
                           "é/\x7F"),
            "\"a\\\"b\\\\c\\td\\u001fé/\x7F\"");
  // The explicit length 6 keeps the trailing NUL, which a plain C string would cut off.
  EXPECT_EQ(string_literal(std::string("\b\f\n\r\x01\0", 6)), "\"\\b\\f\\n\\r\\u0001\\u0000\"");
  EXPECT_EQ(string_literal(""), "\"\"");
}

TEST(Writer, CompactAndIndentedLayouts) {
  // The same call sequence runs under both layouts, so the two expected texts describe one
  // document.
  for (const auto layout : {Layout::compact, Layout::indented}) {
    std::string out;
    Writer w(out, layout);
    w.begin_object();
    w.key("a");
    w.integer(-3);
    w.key("list");
    w.begin_array();
    // The largest uint64 value must come out in full.
    w.unsigned_integer(18446744073709551615u);
    w.begin_object();
    w.end_object();
    w.end_array();
    w.key("empty");
    w.begin_array();
    w.end_array();
    w.key("o");
    w.begin_object();
    w.key("x");
    w.null();
    w.key("y");
    w.boolean(false);
    w.end_object();
    w.end_object();
    if (layout == Layout::compact) {
      EXPECT_EQ(out,
                R"({"a":-3,"list":[18446744073709551615,{}],"empty":[],"o":{"x":null,"y":false}})");
    } else {
      // The indented layout uses two spaces per level and a space after each colon, while empty
      // containers stay on one line as {} and [].
      EXPECT_EQ(out,
                "{\n  \"a\": -3,\n  \"list\": [\n    18446744073709551615,\n    {}\n  ],\n"
                "  \"empty\": [],\n  \"o\": {\n    \"x\": null,\n    \"y\": false\n  }\n}");
    }
  }
}

TEST(Writer, WritesParsedValuesWithOurFloatText) {
  // Keys come out as a before b, the sorted order nlohmann::json's default object keeps, and 1e16
  // is re-rendered in this writer's form, 1e+16.
  const auto value = nlohmann::json::parse(R"({"b":[1.0,-2,1e16],"a":"é\u0001"})");
  EXPECT_EQ(to_text(value), "{\"a\":\"é\\u0001\",\"b\":[1.0,-2,1e+16]}");
  EXPECT_EQ(to_text(nlohmann::json()), "null");
  EXPECT_EQ(to_text(nlohmann::json::array()), "[]");
}

TEST(Writer, ScriptSafeEscapesLineSeparators) {
  // U+2028 and U+2029 are escaped in already-quoted text, while the neighbouring U+2027 is left
  // alone.
  EXPECT_EQ(script_safe(string_literal("a\u2028b\u2029c\u2027")), "\"a\\u2028b\\u2029c\u2027\"");
}

}  // namespace
}  // namespace lumivane::json
