// Keep-awake as a command, power actions, the Trash, the Finder and the Dock, and the
// permission commands: short fixed runs of AppleScript or macOS tools, keeping no state.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "foundation/shell/shell.hpp"

namespace lumivane::power {

// Switches keep-awake and stores `power.keepAwake` := on in one settings turn (also when
// caffeinate did not start), then announces "settings-changed".
void set_keep_awake(shell::App& app, bool on);

// "lock", "logoff", "restart", "shutdown", "sleep", "hibernate" (exact); anything else is
// "Action inconnue : " and the text. Answers the failure text of the last step run.
std::expected<void, std::string> power_action(const std::string& action);

// Tells the Finder to empty the Trash; the AppleScript runner's failure text.
std::expected<void, std::string> empty_recycle_bin();
// killall Finder / killall Dock; the outcome is ignored (macOS starts them again).
void restart_finder();
void restart_dock();

// Whether this program is trusted for Accessibility; with `prompt`, macOS shows its own
// request when it is not.
bool accessibility_trusted(bool prompt);
// The System Settings address for a pane: "accessibility" and "automation" (exact) have their
// own, anything else opens System Settings itself.
std::string settings_url(std::string_view pane);
// Opens that address with `open`, waiting for it; the runner's failure text.
std::expected<void, std::string> open_settings(const std::string& pane);

}  // namespace lumivane::power
