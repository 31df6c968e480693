/*
 * Forwards the Settings JSON entry points to the generic json record code: read_text parses raw
 * text, read_value reads an already parsed value, append writes the compact or indented layout
 * into a caller's string, and to_text returns a new string.
 */
#include "src/store/settings_json.hpp"

#include "foundation/json/record_read.hpp"

namespace lumivane {

std::expected<Settings, std::string> read_settings_text(std::string_view text) {
  return json::read_text<Settings>(text);
}

std::expected<Settings, std::string> read_settings_value(const nlohmann::json& value) {
  return json::read_value<Settings>(value);
}

void serialize_settings(std::string& out, const Settings& settings) { json::append(out, settings); }

void serialize_settings_pretty(std::string& out, const Settings& settings) {
  json::append(out, settings, json::Layout::indented);
}

std::string settings_to_json(const Settings& settings) { return json::to_text(settings); }

}  // namespace lumivane
