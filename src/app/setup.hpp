// Setup once the event loop is ready, the main window's first showing, and window events.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shell/shell.hpp"

namespace lumivane {

// Creates the hidden main window and the menu-bar icon, registers the shortcuts, stores the
// handle, starts the background threads and decides whether the main window is to appear.
std::expected<void, std::string> app_setup(shell::App& app);

// The folder that holds "Lumivane-WebView": the per-user runtime folder, else the per-user cache
// folder, else TMPDIR, else /tmp (empty variables count as unset).
std::filesystem::path web_data_parent();
// Removes the folder (a link in its place is removed, not followed), creates it private to the
// user and checks it; the folder, or an empty path (an ephemeral data store) when the check
// fails.
std::filesystem::path prepare_web_data_folder(const std::filesystem::path& folder);

// Whether the main window stays hidden at start: "--minimized" among the arguments (the program
// path included), or the setting asks for it.
bool starts_hidden(const std::vector<std::string>& args, bool start_minimized);

// Reveals the main window when it is still waiting to be shown (the first of ui_ready and the
// watchdog); the other finds nothing to do.
void reveal_if_pending(shell::App& app);
// Thread body: sleeps 8 s, then reveal_if_pending.
void startup_show_watchdog(shell::App& app);

// Labels of auxiliary windows, destroyed shortly after they lose the focus.
bool is_auxiliary_label(std::string_view label);

// Auxiliary windows are destroyed 120 ms after losing focus; closing "main" hides it while
// closeToTray is on.
void on_window_event(shell::App& app, shell::WindowEvent& event);
// Thread body: sleeps 120 ms, then destroys the window.
void close_popup_later(shell::App& app, std::string label);

}  // namespace lumivane
