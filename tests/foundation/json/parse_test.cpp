/*
 * Tests parse_arguments and TextReader. It covers how numbers are typed, that a repeated key keeps
 * its last value, and that anything other than exactly one JSON document is refused. It also
 * covers the 128-level nesting limit, and checks that the reader skips values of any depth and
 * reports a line and column when it fails.
 */
#include "foundation/json/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/json/text_reader.hpp"

namespace lumivane::json {
namespace {

// Integers that fit stay integers. "-0" becomes a float so that its sign survives. Values just
// above the unsigned 64-bit maximum or just below the signed 64-bit minimum fall back to doubles.
// Numbers beyond double range are refused.
TEST(ParseArguments, NumbersFollowTheReadersRules) {
  auto minus_zero = parse_arguments("-0");
  ASSERT_TRUE(minus_zero);
  EXPECT_TRUE(minus_zero->is_number_float());
  EXPECT_TRUE(std::signbit(minus_zero->get<double>()));

  auto zero = parse_arguments("0");
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->is_number_unsigned());

  auto big = parse_arguments("18446744073709551616");
  ASSERT_TRUE(big);
  EXPECT_TRUE(big->is_number_float());
  auto low = parse_arguments("-9223372036854775809");
  ASSERT_TRUE(low);
  EXPECT_TRUE(low->is_number_float());
  auto max = parse_arguments("18446744073709551615");
  ASSERT_TRUE(max);
  EXPECT_TRUE(max->is_number_unsigned());

  EXPECT_FALSE(parse_arguments("1e400"));
  EXPECT_FALSE(parse_arguments("-1e400"));
  EXPECT_FALSE(parse_arguments(std::string(400, '9')));
}

TEST(ParseArguments, RepeatedKeyKeepsItsLastValue) {
  // dump() writes keys in sorted order, so the expected text shows "a" and "b" each with its later
  // value.
  auto value = parse_arguments(R"({"b":1,"a":{"x":1},"b":2,"a":null})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->dump(), R"({"a":null,"b":2})");
}

TEST(ParseArguments, RefusesWhatIsNotOneJsonDocument) {
  // The refused inputs include a byte order mark, trailing text, trailing commas, missing
  // separators, invalid UTF-8 and a lone surrogate escape, truncated documents, raw control
  // characters, leading zeros, a plus sign, NaN and single quotes.
  for (const char* text : {"",
                           " ",
                           "\xEF\xBB\xBF{}",
                           "{} x",
                           "{,}",
                           "[1,]",
                           "{\"a\":1,}",
                           "{\"a\" 1}",
                           "[1 2]",
                           "\"\xC3\"",
                           "\"\xED\xA0\x80\"",
                           "\"\\ud800\"",
                           "nul",
                           "{\"a\":}",
                           "[",
                           "{\"a\":1",
                           "\"\x01\"",
                           "01",
                           "+1",
                           "NaN",
                           "'a'"}) {
    EXPECT_FALSE(parse_arguments(text)) << text;
  }
  EXPECT_TRUE(parse_arguments(" \t\r\n{\"a\": [1, 2.5, \"\\u00e9\"]} \n"));
  // nlohmann's lexer stops at a NUL byte; what follows must not be ignored.
  EXPECT_FALSE(parse_arguments(std::string("{}\0", 3)));
  EXPECT_FALSE(parse_arguments(std::string("{} \0 x", 6)));
  EXPECT_FALSE(parse_arguments(std::string("\0", 1)));
}

TEST(ParseArguments, NestingIsLimitedTo128Levels) {
  const auto nested = [](int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
  };
  // 128 levels pass and 129 fail with the recursion-limit message; 100000 levels must also be
  // refused rather than exhaust the stack.
  EXPECT_TRUE(parse_arguments(nested(128)));
  auto deep = parse_arguments(nested(129));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().find("recursion limit exceeded"), std::string::npos);
  EXPECT_FALSE(parse_arguments(nested(100000)));
}

TEST(TextReader, SkipsAnyDepthWithoutRecursionButChecksSyntax) {
  // 200000 nested arrays are far beyond the parser's limit, and skip_value must walk them without
  // recursion. A syntax error buried 1000 levels deep must still fail.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  TextReader reader(deep);
  EXPECT_TRUE(reader.skip_value());
  EXPECT_TRUE(reader.finish());

  const std::string broken_text = std::string(1000, '[') + "1 2" + std::string(1000, ']');
  TextReader broken(broken_text);
  EXPECT_FALSE(broken.skip_value());
}

TEST(TextReader, FailuresCarryTheirPosition) {
  TextReader reader("{\n  \"a\": x}");
  ASSERT_TRUE(reader.begin_value());
  ASSERT_TRUE(reader.next_key());
  auto value = reader.begin_value();
  ASSERT_FALSE(value);
  EXPECT_NE(value.error().find(" at line 2 column "), std::string::npos) << value.error();
}

}  // namespace
}  // namespace lumivane::json
