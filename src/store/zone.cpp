#include "src/store/zone.hpp"

#include <array>
#include <charconv>
#include <limits>

#include "foundation/json/record_read.hpp"

namespace lumivane {
namespace {

void append_number(std::string& out, double value) {
  std::array<char, 400> buffer;  // fixed notation of the largest double fits
  const auto done =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  out.append(buffer.data(), done.ptr);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Beyond the double range from_chars reports no value: the magnitude decides between infinity
// and zero, the sign is kept.
double out_of_range_value(std::string_view mantissa, long exponent, bool negative) {
  long magnitude = 0;
  const std::size_t point = mantissa.find('.');
  const std::size_t int_digits = point == std::string_view::npos ? mantissa.size() : point;
  std::size_t index = 0;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') break;
    ++index;
  }
  magnitude = static_cast<long>(int_digits) - static_cast<long>(index);
  const double value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

}  // namespace

std::expected<Zone, std::string> read_zone(const nlohmann::json& value) {
  return json::read_value<Zone>(value);
}

std::string zone_menu_id(const Zone& zone) {
  std::string id = "z:";
  append_number(id, zone.x);
  id += ',';
  append_number(id, zone.y);
  id += ',';
  append_number(id, zone.w);
  id += ',';
  append_number(id, zone.h);
  return id;
}

std::optional<Zone> zone_from_menu_id(std::string_view id) {
  if (!id.starts_with("z:")) return std::nullopt;
  std::string_view rest = id.substr(2);
  std::array<double, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    const std::size_t comma = rest.find(',');
    if (const auto number = read_menu_number(rest.substr(0, comma))) {
      if (count == numbers.size()) return std::nullopt;  // a fifth number
      numbers[count++] = *number;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count != numbers.size()) return std::nullopt;
  return Zone{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<double> read_menu_number(std::string_view piece) {
  bool negative = false;
  std::string_view body = piece;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN()
                    : std::numeric_limits<double>::quiet_NaN();
  }
  // Mantissa: digits with at most one point and at least one digit.
  std::size_t i = 0, digits = 0;
  bool point = false;
  for (; i < body.size(); ++i) {
    if (is_digit(body[i])) {
      ++digits;
    } else if (body[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  const std::string_view mantissa = body.substr(0, i);
  long exponent = 0;
  if (i < body.size()) {
    if (body[i] != 'e' && body[i] != 'E') return std::nullopt;
    std::size_t j = i + 1;
    bool exponent_negative = false;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
      exponent_negative = body[j] == '-';
      ++j;
    }
    if (j == body.size()) return std::nullopt;
    for (std::size_t k = j; k < body.size(); ++k) {
      if (!is_digit(body[k])) return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (body[k] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  double value = 0;
  const auto parsed =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    return out_of_range_value(mantissa, exponent, negative);
  }
  if (parsed.ec != std::errc() || parsed.ptr != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace lumivane
