// Running a macOS tool or an AppleScript and turning every outcome into a text or a failure text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Why an AppleScript did not run to its end. The feature that shows the failure words a
// refused Automation permission itself.
struct ScriptFailure {
  bool automation_refused = false;  // macOS refused to let this program send Apple events
  std::string text;                 // the failure as run_program answers it
};

// Runs `program` with `args` (no shell, input from the null device) and waits for it. Exit 0:
// its trimmed standard output. Any other end: its trimmed standard error, else "<program> a
// échoué". Not started or not waited for: "<program> : <system error> (os error N)".
std::expected<std::string, std::string> run_program(std::string_view program,
                                                    const std::vector<std::string>& args);

// Runs `osascript -e script`: its output, or the failure with a refused Automation permission
// told apart.
std::expected<std::string, ScriptFailure> run_osascript(std::string_view script);

// Whether osascript's failure text is macOS refusing Automation: it holds "-1743", "Not
// authorized" or "n’est pas autorisé".
bool automation_refused(std::string_view text);

}  // namespace lumivane
