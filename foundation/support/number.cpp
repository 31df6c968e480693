#include "foundation/support/number.hpp"

#include <locale.h>

#include <cstdlib>
#include <string>

#include "foundation/support/utf8.hpp"

namespace lumivane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional fraction and exponent, the whole text.
bool is_decimal(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - from;
  };
  std::size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The "C" locale, so that a French locale set by the shell never reads "36.7" as 36.
locale_t c_locale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  const bool word = equals_ignoring_ascii_case(body, "inf") ||
                    equals_ignoring_ascii_case(body, "infinity") ||
                    equals_ignoring_ascii_case(body, "nan");
  if (!word && !is_decimal(body)) return std::nullopt;
  // Correctly rounded; beyond the range strtod answers the signed infinity or zero.
  const std::string terminated(text);
  return ::strtod_l(terminated.c_str(), nullptr, c_locale());
}

}  // namespace lumivane
