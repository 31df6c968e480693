// Applying a whole settings document, and the bodies of the settings commands.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/shell/shell.hpp"
#include "store/settings.hpp"

namespace lumivane {

// Replaces the stored document (version 1), marks the store changed, switches keep-awake and
// the login item when they changed (a login-item failure is ignored), registers the shortcuts
// again and refreshes the menu-bar icon. Answers the stored copy, or
// "poisoned lock: another task failed inside" with nothing changed.
std::expected<Settings, std::string> apply_settings(shell::App& app, Settings settings);

// The `settings` argument of save_settings, already parsed (keys in byte order). The failure
// is the reader's text, which the command layer puts behind its argument lead-in.
std::expected<Settings, std::string> read_settings_argument(const nlohmann::json& value);

// Reads an import file: "Lecture impossible : …" when it cannot be read or is not UTF-8,
// "Ce fichier n'est pas une configuration Lumivane valide" when it holds no settings; then
// applies it.
std::expected<Settings, std::string> read_settings_file(shell::App& app,
                                                        const std::filesystem::path& path);

// The command bodies. Each success is the reply's JSON text, written by the compact writer.
std::string get_settings();
std::expected<std::string, std::string> save_settings(shell::App& app, Settings settings);
// Defaults but for the stored text size and theme.
std::expected<std::string, std::string> reset_settings(shell::App& app);
// Writes the indented document through a sibling renamed over the path; answers "null" or
// "Export impossible : …".
std::expected<std::string, std::string> export_settings(const std::string& path);
std::expected<std::string, std::string> import_settings(shell::App& app, const std::string& path);

}  // namespace lumivane
