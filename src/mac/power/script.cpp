/*
 * Runs AppleScript through run_osascript, swapping a refused Automation permission for the text
 * telling where to grant it.
 */
#include "src/mac/power/script.hpp"

#include "foundation/process/runner.hpp"
#include "src/mac/power/texts.hpp"

namespace lumivane::power {

std::expected<std::string, std::string> run_script(std::string_view script) {
  auto run = run_osascript(script);
  if (run) return std::move(*run);
  if (run.error().automation_refused)
    return std::unexpected(std::string(texts::automation_refused));
  return std::unexpected(std::move(run.error().text));
}

}  // namespace lumivane::power
