// Running a macOS tool or an AppleScript and turning every outcome into a text or a failure text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The failure of an AppleScript that macOS refused to let this program run.
inline constexpr std::string_view kAutomationRefused =
    "macOS demande ton accord : Réglages Système › Confidentialité et sécurité › "
    "Automatisation › autorise Lumivane";

// Runs `program` with `args` (no shell, input from the null device) and waits for it. Exit 0:
// its trimmed standard output. Any other end: its trimmed standard error, else "<program> a
// échoué". Not started or not waited for: "<program> : <system error> (os error N)".
std::expected<std::string, std::string> run_program(std::string_view program,
                                                    const std::vector<std::string>& args);

// Runs `osascript -e script`; a refused Automation permission becomes kAutomationRefused.
// Other failures are answered unchanged.
std::expected<std::string, std::string> run_osascript(std::string_view script);

// osascript's failure text as the user sees it: kAutomationRefused when it holds "-1743", "Not
// authorized" or "n’est pas autorisé", otherwise unchanged.
std::string osascript_failure(std::string text);

}  // namespace lumivane
