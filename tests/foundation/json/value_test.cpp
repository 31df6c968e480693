/*
 * Checks the typed JSON readers on values from parse_arguments. Each reader returns the value, or
 * an error that names the kind of value found, shows it, and names the expected type. Whole floats
 * count as an invalid type, and out-of-range integers as an invalid value. The message helpers are
 * held to their fixed wording.
 */
#include "foundation/json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/json/messages.hpp"
#include "foundation/json/parse.hpp"

namespace lumivane::json {
namespace {

// Every input given here must parse, because the result is dereferenced directly.
nlohmann::json parsed(const char* text) { return *parse_arguments(text); }

TEST(ValueReaders, MessagesNameWhatWasFoundAndWhatWasExpected) {
  // The function-pointer field fixes every row to the u32 return type, so readers of other types
  // are checked after the loop.
  const struct {
    const char* input;
    std::expected<std::uint32_t, std::string> (*reader)(const nlohmann::json&);
    const char* message;
  } cases[] = {
      {"8.0", read_u32, "invalid type: floating point `8.0`, expected u32"},
      {"-0", read_u32, "invalid type: floating point `-0.0`, expected u32"},
      {"1e1", read_u32, "invalid type: floating point `10.0`, expected u32"},
      {"-1", read_u32, "invalid value: integer `-1`, expected u32"},
      {"4294967296", read_u32, "invalid value: integer `4294967296`, expected u32"},
      {"\"8\"", read_u32, "invalid type: string \"8\", expected u32"},
      {"null", read_u32, "invalid type: null, expected u32"},
      {"true", read_u32, "invalid type: boolean `true`, expected u32"},
      {"{}", read_u32, "invalid type: map, expected u32"},
      {"[]", read_u32, "invalid type: sequence, expected u32"},
  };
  for (const auto& c : cases) {
    auto read = c.reader(parsed(c.input));
    // ASSERT stops the row before error() is read on a success, and the streamed input names the
    // failing row.
    ASSERT_FALSE(read) << c.input;
    EXPECT_EQ(read.error(), c.message);
  }
  // These are one step past each bound: 256 past u8, 2147483648 past the i32 maximum, and
  // -2147483649 below its minimum.
  EXPECT_EQ(read_u8(parsed("256")).error(), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(read_i32(parsed("2147483648")).error(),
            "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(read_i32(parsed("-2147483649")).error(),
            "invalid value: integer `-2147483649`, expected i32");
  EXPECT_EQ(read_bool(parsed("1")).error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(read_string(parsed("null")).error(), "invalid type: null, expected a string");
  EXPECT_EQ(read_f64(parsed("\"x\"")).error(), "invalid type: string \"x\", expected f64");
}

// f32 reads round to single precision, so 1e39 becomes infinity rather than an error, and -0 keeps
// its sign.
TEST(ValueReaders, AcceptTheirWholeRange) {
  EXPECT_EQ(*read_u32(parsed("4294967295")), 4294967295u);
  EXPECT_EQ(*read_i32(parsed("-2147483648")), -2147483648);
  EXPECT_EQ(*read_u8(parsed("0")), 0);
  EXPECT_EQ(*read_f64(parsed("1")), 1.0);
  EXPECT_EQ(*read_f32(parsed("0.1")), 0.1f);
  EXPECT_EQ(*read_f32(parsed("1e39")), INFINITY);
  EXPECT_EQ(*read_f32(parsed("-1e39")), -INFINITY);
  EXPECT_EQ(*read_f32(parsed("3.4028235e38")), 3.4028235e38f);
  EXPECT_TRUE(std::signbit(*read_f32(parsed("-0"))));
}

TEST(Messages, FixedTexts) {
  EXPECT_EQ(duplicate_field("gap"), "duplicate field `gap`");
  EXPECT_EQ(missing_field("path"), "missing field `path`");
  EXPECT_EQ(invalid_length(5, "fewer elements in array"),
            "invalid length 5, expected fewer elements in array");
}

}  // namespace
}  // namespace lumivane::json
