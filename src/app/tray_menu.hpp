// The menu-bar icon's menu and callbacks: placing the last used window, hiding the other
// applications, opening the main window and quitting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shell/shell.hpp"
#include "src/store/zone.hpp"

namespace lumivane {

// The 17 top-level entries, built once by setup.
std::vector<shell::MenuEntry> build_tray_menu(shell::App& app);

// "z:" and the four numbers, shortest round-trip decimal, never in exponent form: "z:0,0,0.5,1".
std::string zone_menu_id(double x, double y, double w, double h);

// The zone of the text after "z:": the pieces between commas that read as decimal numbers, in
// order, when exactly four of them do; none otherwise.
std::optional<Zone> zone_from_menu_id(std::string_view rest);

// One piece of a "z:" id as a number: read_decimal's grammar (foundation/support/number.hpp).
std::optional<double> read_menu_number(std::string_view piece);

// The menu callback (main thread): runs handle_tray_menu on a new detached thread.
void on_tray_menu_event(shell::App& app, std::string_view id);
// Carries one menu choice out; a failed placement reveals the main window and opens the
// interface's window page.
void handle_tray_menu(shell::App& app, std::string_view id);
// The icon callback (main thread): the release of a left click reveals the main window.
void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event);

}  // namespace lumivane
