/*
 * Builds the tray menu from the window-action table, grouping rows by section into inline runs and
 * submenus. Each item's id encodes its operation. A menu choice is carried out on a detached
 * thread, where handle_tray_menu decodes that id by its prefix. A failed placement reveals the
 * main window and sends the open-view event naming the window page. A left-click release on the
 * icon only reveals the main window.
 */
#include "src/app/tray_menu.hpp"

#include <utility>
#include <variant>

#include "foundation/support/threads.hpp"
#include "src/app/main_window.hpp"
#include "src/app/program_main.hpp"
#include "src/app/texts.hpp"
#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/placement.hpp"
#include "src/mac/wm/window_actions.hpp"
#include "src/store/zone.hpp"

namespace lumivane {
namespace {

using shell::MenuEntry;

// The text, then, when the row shows glyphs, its run of plain spaces and the keys' glyphs.
std::string item_text(const wm::WindowActionRow& row) {
  std::string out(row.menu_label);
  // A row without glyphs shows its label alone.
  if (!row.menu_glyphs) return out;
  out.append(row.menu_spaces, ' ');
  out.append(wm::key_glyphs(row.keys));
  return out;
}

std::string item_id(const wm::WindowOperation& operation) {
  struct Visitor {
    // These ids are the ones handle_tray_menu reads back: "a:" and "hide_others" are matched
    // directly, and zone ids go to zone_from_menu_id.
    std::string operator()(const wm::PlaceZone& place) const { return zone_menu_id(place.zone); }
    std::string operator()(const wm::WindowAction& action) const {
      return "a:" + std::string(wm::action_name(action.action));
    }
    std::string operator()(const wm::HideOtherApps&) const { return "hide_others"; }
  };
  return std::visit(Visitor{}, operation);
}

// The window actions' items of one section, in table order.
std::vector<MenuEntry> section_items(wm::MenuSection section) {
  std::vector<MenuEntry> items;
  // Table order is kept. A section with no rows yields an empty list.
  for (const auto& row : wm::window_action_rows()) {
    if (row.menu_section == section) {
      items.push_back(MenuEntry::item(item_id(row.operation), item_text(row)));
    }
  }
  return items;
}

void append_section(std::vector<MenuEntry>& menu, wm::MenuSection section) {
  for (auto& item : section_items(section)) menu.push_back(std::move(item));
}

}  // namespace

std::vector<MenuEntry> build_tray_menu(shell::App& /*app*/) {
  using enum wm::MenuSection;
  std::vector<MenuEntry> menu;
  menu.push_back(MenuEntry::item("title", std::string(app::texts::menu_title), false));
  append_section(menu, top);
  // Quarters and thirds become submenus, while the other sections are spliced into the top level.
  menu.push_back(
      MenuEntry::submenu(std::string(app::texts::menu_quarters), section_items(quarters)));
  menu.push_back(MenuEntry::submenu(std::string(app::texts::menu_thirds), section_items(thirds)));
  menu.push_back(MenuEntry::separator());
  append_section(menu, actions);
  menu.push_back(MenuEntry::separator());
  append_section(menu, others);
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("open", std::string(app::texts::menu_open)));
  menu.push_back(MenuEntry::item("quit", std::string(app::texts::menu_quit)));
  return menu;
}

void on_tray_menu_event(shell::App& app, std::string_view id) {
  // The id is copied into a std::string because the view need not outlive the callback. The app is
  // captured by reference, so it must outlive the thread.
  spawn_detached("menu choice", [&app, id = std::string(id)] { handle_tray_menu(app, id); });
}

void handle_tray_menu(shell::App& app, std::string_view id) {
  std::expected<void, std::string> result;
  if (id == "hide_others") {
    result = wm::hide_other_apps();
  } else if (id == "open") {
    reveal_main_window(app);
    return;
  } else if (id == "quit") {
    quit_application(app);
    return;
  } else if (id.starts_with("a:")) {
    // substr(2) strips the "a:" prefix and passes only the action name.
    result = wm::window_action_by_name(id.substr(2), wm::TargetMode::last_frontmost);
  } else if (id.starts_with("z:")) {
    // The whole id, prefix included, is handed over. An unrecognised zone ends the choice
    // silently.
    const auto zone = zone_from_menu_id(id);
    if (!zone) return;
    result = wm::snap_to_zone(*zone, std::nullopt, wm::TargetMode::last_frontmost);
  } else {
    return;  // "title", ids shorter than two bytes, anything else
  }
  // On success nothing else happens.
  if (result) return;
  // The failure text is not shown: the interface's window page explains what is missing.
  reveal_main_window(app);
  // The payload is JSON text, hence the quotes around windows.
  app.emit(events::open_view, "\"windows\"");
}

void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event) {
  // Only the release of a left click counts. Presses, other buttons and other kinds of event are
  // ignored.
  if (event.kind == shell::TrayIconEvent::Kind::click &&
      event.button == shell::TrayIconEvent::Button::left &&
      event.state == shell::TrayIconEvent::State::up) {
    reveal_main_window(app);
  }
}

}  // namespace lumivane
