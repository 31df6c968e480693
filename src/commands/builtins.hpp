// The commands the command layer answers itself, and the settings-changed event.
#pragma once

#include <span>

#include "commands/table.hpp"
#include "platform/shell/shell.hpp"

namespace lumivane::commands {

// ui_ready, platform_info, show_main_window.
std::span<const Row> builtin_rows();

// The settings rows; their bodies are the store's.
std::span<const Row> settings_rows();

}  // namespace lumivane::commands

namespace lumivane {

// Tells every web view that the stored settings changed (payload null); failures are dropped.
void emit_settings_changed(shell::App& app);

}  // namespace lumivane
