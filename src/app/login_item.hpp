// The login item that starts the program when the user logs in: a per-user LaunchAgent.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// Installs (on) or removes (off) the login item for the running executable.
std::expected<void, std::string> set_login_item(bool on);
// The same for an executable at `executable` (none: its path is unknown).
std::expected<void, std::string> set_login_item_for(
    bool on, const std::optional<std::filesystem::path>& executable);

// home folder / "Library/LaunchAgents/be.quenmark.lumivane.plist"
std::filesystem::path login_item_path();

// The nearest of the path and its ancestors whose name has the extension "app" (case-sensitive).
std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable);

// The property list that opens the bundle in the background with "--autostart". Fails with
// "Ouverture au démarrage impossible : …" when the path is not UTF-8 or holds a character XML
// cannot carry.
std::expected<std::string, std::string> login_item_text(const std::filesystem::path& bundle);

}  // namespace lumivane
