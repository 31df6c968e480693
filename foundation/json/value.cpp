/*
 * Converts one parsed nlohmann value into a boolean, integer, float or string kind of the settings
 * model, returning the messages.hpp text on a wrong type or a value out of range. The three
 * integer kinds share read_integer, which accepts only the library's integer kinds and checks
 * bounds in 64-bit arithmetic. The float kinds accept any number, and read_f32 narrows doubles
 * through to_f32 so that a value beyond the float range becomes an infinity.
 */
#include "foundation/json/value.hpp"

#include <limits>

#include "foundation/json/messages.hpp"

namespace lumivane::json {

namespace {

// Integers only (a whole float is refused), within [low, high].
template <class Integer>
std::expected<Integer, std::string> read_integer(const nlohmann::json& value, const char* kind) {
  constexpr auto low = std::numeric_limits<Integer>::min();
  constexpr auto high = std::numeric_limits<Integer>::max();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // For the kinds read here (u8, u32, i32), high fits in uint64, so the comparison is exact: 300
    // read as u8 exceeds 255 and is refused.
    if (number > static_cast<std::uint64_t>(high)) {
      return std::unexpected(invalid_unsigned_value(number, kind));
    }
    return static_cast<Integer>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    // low is 0 for the unsigned kinds, so -1 read as u32 is refused; a positive number is compared
    // through uint64 so that a signed value is never compared with an unsigned one.
    if (number < static_cast<std::int64_t>(low) ||
        (number > 0 && static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(high))) {
      return std::unexpected(invalid_integer_value(number, kind));
    }
    return static_cast<Integer>(number);
  }
  return std::unexpected(invalid_type(value, kind));
}

}  // namespace

float to_f32(double value) {
  // Halfway between the largest float and 2^128: from there on, rounding gives infinity.
  constexpr double overflow = 0x1.ffffffp127;
  // The comparison comes before the cast, so only values whose rounding stays finite reach
  // static_cast.
  if (value >= overflow) return std::numeric_limits<float>::infinity();
  if (value <= -overflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::expected<bool, std::string> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

std::expected<std::string, std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::uint8_t, std::string> read_u8(const nlohmann::json& value) {
  return read_integer<std::uint8_t>(value, "u8");
}

std::expected<std::uint32_t, std::string> read_u32(const nlohmann::json& value) {
  return read_integer<std::uint32_t>(value, "u32");
}

std::expected<std::int32_t, std::string> read_i32(const nlohmann::json& value) {
  return read_integer<std::int32_t>(value, "i32");
}

std::expected<double, std::string> read_f64(const nlohmann::json& value) {
  // An integer above 2^53 may not convert exactly; it becomes a nearby double instead of failing.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  if (value.is_number_float()) return value.get<double>();
  return std::unexpected(invalid_type(value, "f64"));
}

std::expected<float, std::string> read_f32(const nlohmann::json& value) {
  // Every 64-bit integer is inside the float range, so integers need no overflow check, unlike the
  // double path below.
  if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
  if (value.is_number_float()) return to_f32(value.get<double>());
  return std::unexpected(invalid_type(value, "f32"));
}

}  // namespace lumivane::json
