/*
 * Runs an AppleScript through osascript and answers its output, turning a refused automation
 * permission into the French text and passing any other failure text on.
 */
#include "src/mac/system/script.hpp"

#include "foundation/process/runner.hpp"
#include "src/mac/system/power_texts.hpp"

namespace lumivane::system {

std::expected<std::string, std::string> run_script(std::string_view script) {
  auto run = run_osascript(script);
  if (run) return std::move(*run);
  if (run.error().automation_refused)
    return std::unexpected(std::string(texts::automation_refused));
  return std::unexpected(std::move(run.error().text));
}

}  // namespace lumivane::system
