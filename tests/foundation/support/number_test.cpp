/*
 * Checks that read_decimal follows a fixed decimal grammar whatever the C locale: an optional
 * sign, digits with an optional point, an optional exponent, or the infinity and NaN words, with
 * no surrounding spaces. Values beyond the double range round to a signed infinity or zero rather
 * than failing.
 */
#include "foundation/support/number.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace lumivane {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Bit for bit: the sign of a zero counts.
void expect_same(std::optional<double> got, std::optional<double> want, std::string_view text) {
  SCOPED_TRACE(std::string(text));
  // ASSERT stops before dereferencing when only one side has a value.
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!want) return;
  EXPECT_EQ(*got, *want);
  // == treats 0.0 and -0.0 as equal, so the sign is compared on its own.
  EXPECT_EQ(std::signbit(*got), std::signbit(*want));
}

TEST(ReadDecimal, TheGrammarAloneWhateverTheLocaleAndSignedBeyondTheRange) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"36.7", 36.7},
      {"-36.7", -36.7},
      {"+5", 5},
      {"5.", 5},
      {".5", 0.5},
      {"1E+2", 100},
      {"2.5e-1", 0.25},
      {"-0", -0.0},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"INF", inf},
      {"-Infinity", -inf},
      {"", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"1..2", std::nullopt},
      {"0x10", std::nullopt},
      {"36,7", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"++5", std::nullopt},
      {"infinit", std::nullopt},
      {"nan(1)", std::nullopt},
  };
  // setlocale with a null argument returns the current name. It is copied because the next
  // setlocale call may overwrite it.
  const std::string saved = ::setlocale(LC_ALL, nullptr);
  // fr_FR uses a comma as its decimal separator, so the table passing under it shows the locale is
  // ignored, and "36,7" stays invalid in both.
  for (const char* locale : {"C", "fr_FR.UTF-8"}) {
    ASSERT_NE(::setlocale(LC_ALL, locale), nullptr) << locale << ": scripts/setup installs it";
    for (const auto& [text, want] : cases) expect_same(read_decimal(text), want, text);
    // NaN is checked apart from the table because it never compares equal, not even to itself.
    const auto nan = read_decimal("-NaN");
    EXPECT_TRUE(nan && std::isnan(*nan)) << locale;
  }
  ::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace lumivane
