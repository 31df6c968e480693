#include "src/mac/desktop/defaults.hpp"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "foundation/process/runner.hpp"
#include "foundation/support/utf8.hpp"

namespace lumivane::desktop {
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

std::expected<std::string, std::string> defaults_read(std::string_view domain,
                                                      std::string_view key) {
  return run_program("defaults", {"read", std::string(domain), std::string(key)});
}

std::expected<void, std::string> defaults_write(std::string_view domain, std::string_view key,
                                                std::string_view flag, std::string value) {
  auto run = run_program(
      "defaults", {"write", std::string(domain), std::string(key), std::string(flag), value});
  if (!run) return std::unexpected(std::move(run.error()));
  return {};
}

void defaults_delete(std::string_view domain, std::string_view key) {
  (void)run_program("defaults", {"delete", std::string(domain), std::string(key)});
}

bool defaults_bool(std::string_view output) {
  return equals_ignoring_ascii_case(output, "true") || equals_ignoring_ascii_case(output, "yes") ||
         output == "1";
}

std::optional<double> defaults_number(std::string_view output) {
  std::string_view body = output;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  const bool word = equals_ignoring_ascii_case(body, "inf") ||
                    equals_ignoring_ascii_case(body, "infinity") ||
                    equals_ignoring_ascii_case(body, "nan");
  if (!word && !is_decimal(body)) return std::nullopt;
  const std::string text(output);
  return ::strtod_l(text.c_str(), nullptr, c_locale());
}

std::int64_t truncate_to_i64(double number) {
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (std::isnan(number)) return 0;
  if (number >= limit) return std::numeric_limits<std::int64_t>::max();
  if (number <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

}  // namespace lumivane::desktop
