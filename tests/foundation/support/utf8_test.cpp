#include "foundation/support/utf8.hpp"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(LossyUtf8, KeepsValidTextAndReplacesEachMaximalIllFormedPart) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"Réglages › é 😀", "Réglages › é 😀"},
      {"a\xFF"
       "b",
       "a\uFFFDb"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},  // overlong lead: each byte on its own
      {"\xE2\x82", "\uFFFD"},        // truncated sequence: one replacement
      {"\xE2\x82x", "\uFFFDx"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xF0\x9F\x98", "\uFFFD"},
      {"\x80", "\uFFFD"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(lossy_utf8(bytes), text);
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\u00A0\u2003x y\u3000\u0085", "x y"},
      {"\u2028\u2029\u202F\u205F\u1680 a \u200A", "a"},
      {"\uFEFFa\u200B", "\uFEFFa\u200B"},  // zero-width characters are not white space
      {"é\u00A0", "é"},
      {"\u00A0", ""},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white_space(text), trimmed) << text;
}

TEST(EqualsIgnoringAsciiCase, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(equals_ignoring_ascii_case("Down", "down"));
  EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equals_ignoring_ascii_case("down", "dow"));
  EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));  // 0x5B and 0x7B differ by the case bit
  EXPECT_FALSE(equals_ignoring_ascii_case("\xc3\x89", "\xc3\xa9"));  // É and é stay apart
}

}  // namespace
}  // namespace lumivane
