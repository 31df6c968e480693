// The readers' failure texts, shared by the settings readers and command argument decoding.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace lumivane::json {

// What a reader found, as its messages name it: "null", "boolean `true`", "integer `-1`",
// "floating point `8.0`", "string \"8\"", "map", "sequence".
std::string describe_found(const nlohmann::json& value);
std::string describe_float(double value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type_found(std::string_view found, std::string_view expected);
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// "invalid value: integer `<value>`, expected <kind>" (kind: u8, u32, i32)
std::string invalid_integer_value(std::int64_t value, std::string_view kind);
std::string invalid_unsigned_value(std::uint64_t value, std::string_view kind);

// "duplicate field `<key>`"
std::string duplicate_field(std::string_view key);
// "missing field `<key>`"
std::string missing_field(std::string_view key);
// "invalid length <count>, expected <expected>"
std::string invalid_length(std::size_t count, std::string_view expected);
// Past a member's bound: "invalid length <bytes>, expected at most <most> bytes" for a string,
// "invalid length, expected at most <most> entries" for a sequence or map (not read to its end).
std::string too_long(std::size_t bytes, std::size_t most);
std::string too_many(std::size_t most);

}  // namespace lumivane::json
