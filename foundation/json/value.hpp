// Reading one parsed value as a kind of the settings model (boolean, integers, floats, text).
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace lumivane::json {

// Each fails with the invalid-type or invalid-value text naming the expectation:
// "a boolean", "a string", "u8", "u32", "i32", "f64", "f32".
std::expected<bool, std::string> read_bool(const nlohmann::json& value);
std::expected<std::string, std::string> read_string(const nlohmann::json& value);
std::expected<std::uint8_t, std::string> read_u8(const nlohmann::json& value);
std::expected<std::uint32_t, std::string> read_u32(const nlohmann::json& value);
std::expected<std::int32_t, std::string> read_i32(const nlohmann::json& value);
std::expected<double, std::string> read_f64(const nlohmann::json& value);
// The nearest single-precision value, sign kept; beyond the range an infinity of that sign.
std::expected<float, std::string> read_f32(const nlohmann::json& value);

// A double rounded to the nearest float; beyond the float range the infinity of its sign
// (a plain cast would be undefined there).
float to_f32(double value);

}  // namespace lumivane::json
