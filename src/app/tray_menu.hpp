// The menu-bar icon's menu and callbacks: placing the last used window, hiding the other
// applications, opening the main window and quitting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/shell/shell.hpp"

namespace lumivane {

// The 17 top-level entries, built once by setup.
std::vector<shell::MenuEntry> build_tray_menu(shell::App& app);

// The menu callback (main thread): runs handle_tray_menu on a new detached thread.
void on_tray_menu_event(shell::App& app, std::string_view id);
// Carries one menu choice out; a failed placement reveals the main window and opens the
// interface's window page.
void handle_tray_menu(shell::App& app, std::string_view id);
// The icon callback (main thread): the release of a left click reveals the main window.
void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event);

}  // namespace lumivane
