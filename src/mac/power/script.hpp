// AppleScript as the system and desktop controls run it: a refused Automation permission is
// answered with the text that tells the user where to grant it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace lumivane::power {

// Runs `osascript -e script`: its output, texts::automation_refused when macOS refused
// Automation, otherwise the failure unchanged.
std::expected<std::string, std::string> run_script(std::string_view script);

}  // namespace lumivane::power
