// Applying a whole settings document, and the bodies of the settings commands.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/shell/shell.hpp"
#include "src/store/settings.hpp"

namespace lumivane {

// What applying settings sets off outside the store; the application installs it (the store
// knows nothing of keep-awake, the login item, shortcuts or the menu-bar icon). A missing
// effect is skipped.
struct SettingsEffects {
  void (*keep_awake)(bool on) = nullptr;
  std::expected<void, std::string> (*login_item)(bool on) = nullptr;
  // After the change, outside the turn: shortcuts registered again, the icon refreshed.
  void (*after_apply)(shell::App& app) = nullptr;
};
// Before the first apply; a later call replaces the effects.
void install_settings_effects(SettingsEffects effects);

// Replaces the stored document (version 1), marks the store changed, switches keep-awake and
// the login item when they changed (a login-item failure is ignored), then runs the effects'
// after_apply. Answers the stored copy, store::texts::settings_too_large, or "poisoned lock:
// another task failed inside", each of the failures with nothing changed.
std::expected<Settings, std::string> apply_settings(shell::App& app, Settings settings);

// Runs `step` as one turn with apply_settings' compare-and-act, so a switch made elsewhere and
// the value it stores (keep-awake) never interleave with an apply. The step must not wait for
// the main thread nor hold two of its locks at once.
void in_settings_turn(const std::function<void()>& step);

// Reads an import file: "Lecture impossible : …" when it cannot be read or is not UTF-8,
// "Ce fichier n'est pas une configuration Lumivane valide" when it holds no settings; then
// applies it.
std::expected<Settings, std::string> read_settings_file(shell::App& app,
                                                        const std::filesystem::path& path);

// The command bodies (their rows are in store/commands.cpp). Each answers the stored document.
Settings get_settings();
std::expected<Settings, std::string> save_settings(shell::App& app, Settings settings);
// Defaults but for the stored text size and theme.
std::expected<Settings, std::string> reset_settings(shell::App& app);
// Writes the indented document through a sibling renamed over the path; fails with
// "Export impossible : …".
std::expected<void, std::string> export_settings(const std::string& path);
std::expected<Settings, std::string> import_settings(shell::App& app, const std::string& path);

}  // namespace lumivane
