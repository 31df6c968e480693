/*
 * Carries out the power and permission commands by running fixed AppleScript through run_script or
 * system tools through run_program. done() reduces a run to success or its failure text, dropping
 * any output. set_keep_awake is the only function touching stored settings: it switches the
 * caffeinate child and stores the wish in one settings turn, then announces the change.
 */
#include "src/mac/power/power.hpp"

#include <map>

#include "foundation/process/runner.hpp"
#include "platform/mac/ax.hpp"
#include "src/mac/power/keep_awake.hpp"
#include "src/mac/power/script.hpp"
#include "src/mac/power/texts.hpp"
#include "src/store/settings_changed.hpp"
#include "src/store/settings_commands.hpp"
#include "src/store/store.hpp"

namespace lumivane::power {
namespace {

// Sends control-command-Q through System Events.
constexpr std::string_view lock_script =
    R"(tell application "System Events" to keystroke "q" using {control down, command down})";

// Output is dropped; a failure's text is kept as it is.
std::expected<void, std::string> done(const std::expected<std::string, std::string>& run) {
  if (!run) return std::unexpected(run.error());
  return {};
}

// The verb is appended to a fixed prefix, so "restart" runs `tell application "System Events" to
// restart`.
std::expected<void, std::string> system_events(std::string_view verb) {
  return done(
      run_script(std::string(R"(tell application "System Events" to )") + std::string(verb)));
}

}  // namespace

void set_keep_awake(shell::App& app, bool on) {
  // The slot's lock is let go before the settings lock is taken; the turn keeps an apply from
  // coming between the switch and the stored value.
  in_settings_turn([on] {
    keep_awake(on);
    update_settings([on](Settings& settings) { settings.power.keep_awake = on; });
  });
  // Sent after the turn ends, whether or not caffeinate started.
  emit_settings_changed(app);
}

std::expected<void, std::string> power_action(const std::string& action) {
  if (action == "lock") {
    // The keystroke's refusal is dropped: putting the displays to sleep locks as well.
    if (run_script(lock_script)) return {};
    return done(run_program("pmset", {"displaysleepnow"}));
  }
  if (action == "logoff") return system_events("log out");
  if (action == "restart") return system_events("restart");
  if (action == "shutdown") return system_events("shut down");
  // Both names run the same pmset sleep.
  if (action == "sleep" || action == "hibernate") return done(run_program("pmset", {"sleepnow"}));
  // For example "reboot" answers "Action inconnue : reboot".
  return std::unexpected(std::string(texts::unknown_action) + action);
}

std::expected<void, std::string> empty_recycle_bin() {
  return done(run_script(R"(tell application "Finder" to empty trash)"));
}

void restart_finder() { (void)run_program("killall", {"Finder"}); }

void restart_dock() { (void)run_program("killall", {"Dock"}); }

bool accessibility_trusted(bool prompt) {
  if (!prompt) return mac::ax::is_process_trusted();
  // The prompt key set to true asks macOS to show its request when the program is not trusted.
  const std::map<std::string, bool, std::less<>> options{
      {std::string(mac::ax::trusted_check_option_prompt), true}};
  return mac::ax::is_process_trusted_with_options(options);
}

std::string settings_url(std::string_view pane) {
  constexpr std::string_view base = "x-apple.systempreferences:";
  constexpr std::string_view privacy = "com.apple.preference.security?Privacy_";
  if (pane == "accessibility") return std::string(base) + std::string(privacy) + "Accessibility";
  if (pane == "automation") return std::string(base) + std::string(privacy) + "Automation";
  // Any other pane, the empty one included, gives the bare scheme.
  return std::string(base);
}

std::expected<void, std::string> open_settings(const std::string& pane) {
  return done(run_program("open", {settings_url(pane)}));
}

}  // namespace lumivane::power
