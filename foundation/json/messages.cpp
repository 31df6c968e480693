/*
 * Builds the English failure texts of the JSON readers. describe_found names a value's type, and
 * for scalars its value in backquotes; the invalid_*, field and length helpers wrap such names
 * into fixed sentence shapes.
 */
#include "foundation/json/messages.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "foundation/json/writer.hpp"

namespace lumivane::json {

std::string describe_float(double value) {
  if (std::isnan(value)) return "floating point `NaN`";
  if (std::isinf(value)) return value < 0 ? "floating point `-inf`" : "floating point `inf`";
  // Plain decimal with the shortest round-trip digits, and a point even when whole.
  std::array<char, 400> text{};
  auto [end, ec] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  std::string digits(text.data(), end);
  // For example, 8 comes out of to_chars as "8", so ".0" is appended to give "floating point
  // `8.0`"; 0.5 stays "0.5".
  if (digits.find('.') == std::string::npos) digits += ".0";
  return "floating point `" + digits + "`";
}

std::string describe_found(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      // Read as uint64 so that values above the int64 range print exactly.
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      return describe_float(value.get<double>());
    case Type::string:
      return "string " + string_literal(value.get_ref<const std::string&>());
    case Type::object:
      return "map";
    case Type::array:
      return "sequence";
    // Binary and discarded values, and any tag outside the switch, fall through to "unit value".
    case Type::binary:
    case Type::discarded:
      break;
  }
  return "unit value";
}

std::string invalid_type_found(std::string_view found, std::string_view expected) {
  std::string text = "invalid type: ";
  text += found;
  text += ", expected ";
  text += expected;
  return text;
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return invalid_type_found(describe_found(value), expected);
}

// For example, invalid_integer_value(-1, "u8") gives "invalid value: integer `-1`, expected u8".
std::string invalid_integer_value(std::int64_t value, std::string_view kind) {
  return "invalid value: integer `" + std::to_string(value) + "`, expected " + std::string(kind);
}

std::string invalid_unsigned_value(std::uint64_t value, std::string_view kind) {
  return "invalid value: integer `" + std::to_string(value) + "`, expected " + std::string(kind);
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

// For example, too_long(300, 256) gives "invalid length 300, expected at most 256 bytes".
std::string too_long(std::size_t bytes, std::size_t most) {
  return invalid_length(bytes, "at most " + std::to_string(most) + " bytes");
}

// Carries no count, because the sequence or map is not read to its end. For example, too_many(64)
// gives "invalid length, expected at most 64 entries".
std::string too_many(std::size_t most) {
  return "invalid length, expected at most " + std::to_string(most) + " entries";
}

}  // namespace lumivane::json
