// Fuzz target: the settings text reader and the argument parser never crash, and whatever the
// reader accepts writes back to a text that reads to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/json/parse.hpp"
#include "foundation/json/writer.hpp"
#include "src/store/settings_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto settings = lumivane::read_settings_text(text)) {
    std::string compact;
    lumivane::serialize_settings(compact, *settings);
    auto again = lumivane::read_settings_text(compact);
    if (!again) std::abort();
    std::string rewritten;
    lumivane::serialize_settings(rewritten, *again);
    if (rewritten != compact) std::abort();
    std::string pretty;
    lumivane::serialize_settings_pretty(pretty, *settings);
    auto from_pretty = lumivane::read_settings_text(pretty);
    if (!from_pretty || lumivane::settings_to_json(*from_pretty) != compact) std::abort();
    auto parsed = lumivane::json::parse_arguments(compact);
    if (!parsed) std::abort();
    auto from_argument = lumivane::read_settings_value(*parsed);
    if (!from_argument || lumivane::settings_to_json(*from_argument) != compact) std::abort();
  }
  if (auto value = lumivane::json::parse_arguments(text)) {
    // The writer's text parses back to a value that writes the same text.
    const std::string written = lumivane::json::to_text(*value);
    auto back = lumivane::json::parse_arguments(written);
    if (!back || lumivane::json::to_text(*back) != written) std::abort();
  }
  return 0;
}
