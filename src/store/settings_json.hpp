// The JSON form of Settings: the data-file/import reader, the argument reader, two writers.
#pragma once

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "src/store/settings.hpp"

namespace lumivane {

// The data-file payload and import-file reader: whitespace around one document, keys as
// written, a repeated key refused, at most 128 levels along what is read, a byte-order mark
// refused. Messages end with " at line L column C". `version` is given as read.
std::expected<Settings, std::string> read_settings_text(std::string_view text);

// The `settings` argument of save_settings, already parsed: keys in ascending byte order,
// messages without position. `version` is given as read.
std::expected<Settings, std::string> read_settings_value(const nlohmann::json& value);

// The compact layout (data file, command answers) and the indented one (export).
void serialize_settings(std::string& out, const Settings& settings);
void serialize_settings_pretty(std::string& out, const Settings& settings);
std::string settings_to_json(const Settings& settings);

}  // namespace lumivane
