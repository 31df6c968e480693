// The one parser that turns an argument text into a parsed value (bridge and test runner).
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumivane::json {

// Parses one JSON document. A repeated key keeps its last value, "-0" is a float, integers
// beyond 64 bits are floats. Refused, with an English text: a byte-order mark, more than
// 128 levels of nesting, a number literal beyond the double range, invalid UTF-8, anything
// but whitespace after the document.
std::expected<nlohmann::json, std::string> parse_arguments(std::string_view text);

// Deepest nesting that parse_arguments and the settings readers accept.
inline constexpr int max_depth = 128;

}  // namespace lumivane::json
