#include "src/app/tray_menu.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "foundation/support/threads.hpp"
#include "src/app/main_window.hpp"
#include "src/app/program_main.hpp"
#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/placement.hpp"
#include "src/mac/wm/window_actions.hpp"

namespace lumivane {
namespace {

using shell::MenuEntry;

// The text, then, when the row shows glyphs, its run of plain spaces and the keys' glyphs.
std::string item_text(const wm::WindowActionRow& row) {
  std::string out(row.menu_label);
  if (!row.menu_glyphs) return out;
  out.append(row.menu_spaces, ' ');
  out.append(wm::key_glyphs(row.keys));
  return out;
}

std::string item_id(const wm::WindowOperation& operation) {
  struct Visitor {
    std::string operator()(const wm::PlaceZone& place) const {
      return zone_menu_id(place.zone.x, place.zone.y, place.zone.w, place.zone.h);
    }
    std::string operator()(const wm::WindowAction& action) const {
      return "a:" + std::string(action.name);
    }
    std::string operator()(const wm::HideOtherApps&) const { return "hide_others"; }
  };
  return std::visit(Visitor{}, operation);
}

// The window actions' items of one section, in table order.
std::vector<MenuEntry> section_items(wm::MenuSection section) {
  std::vector<MenuEntry> items;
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

void append_number(std::string& out, double value) {
  std::array<char, 400> buffer;  // fixed notation of the largest double fits
  const auto done =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  out.append(buffer.data(), done.ptr);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Beyond the double range from_chars reports no value: the magnitude decides between infinity
// and zero, the sign is kept.
double out_of_range_value(std::string_view mantissa, long exponent, bool negative) {
  long magnitude = 0;
  const std::size_t point = mantissa.find('.');
  const std::size_t int_digits = point == std::string_view::npos ? mantissa.size() : point;
  std::size_t index = 0;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') break;
    ++index;
  }
  magnitude = static_cast<long>(int_digits) - static_cast<long>(index);
  const double value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

}  // namespace

std::string zone_menu_id(double x, double y, double w, double h) {
  std::string id = "z:";
  append_number(id, x);
  id += ',';
  append_number(id, y);
  id += ',';
  append_number(id, w);
  id += ',';
  append_number(id, h);
  return id;
}

std::vector<MenuEntry> build_tray_menu(shell::App& /*app*/) {
  using enum wm::MenuSection;
  std::vector<MenuEntry> menu;
  menu.push_back(MenuEntry::item("title", "Placer la dernière fenêtre utilisée", false));
  append_section(menu, top);
  menu.push_back(MenuEntry::submenu("Quarts", section_items(quarters)));
  menu.push_back(MenuEntry::submenu("Tiers", section_items(thirds)));
  menu.push_back(MenuEntry::separator());
  append_section(menu, actions);
  menu.push_back(MenuEntry::separator());
  append_section(menu, others);
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("open", "Ouvrir Lumivane"));
  menu.push_back(MenuEntry::item("quit", "Quitter Lumivane"));
  return menu;
}

std::optional<double> read_menu_number(std::string_view piece) {
  bool negative = false;
  std::string_view body = piece;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN()
                    : std::numeric_limits<double>::quiet_NaN();
  }
  // Mantissa: digits with at most one point and at least one digit.
  std::size_t i = 0, digits = 0;
  bool point = false;
  for (; i < body.size(); ++i) {
    if (is_digit(body[i])) {
      ++digits;
    } else if (body[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  const std::string_view mantissa = body.substr(0, i);
  long exponent = 0;
  if (i < body.size()) {
    if (body[i] != 'e' && body[i] != 'E') return std::nullopt;
    std::size_t j = i + 1;
    bool exponent_negative = false;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
      exponent_negative = body[j] == '-';
      ++j;
    }
    if (j == body.size()) return std::nullopt;
    for (std::size_t k = j; k < body.size(); ++k) {
      if (!is_digit(body[k])) return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (body[k] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  double value = 0;
  const auto parsed =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    return out_of_range_value(mantissa, exponent, negative);
  }
  if (parsed.ec != std::errc() || parsed.ptr != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<Zone> zone_from_menu_id(std::string_view rest) {
  std::array<double, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    const std::size_t comma = rest.find(',');
    if (const auto number = read_menu_number(rest.substr(0, comma))) {
      if (count == numbers.size()) return std::nullopt;  // a fifth number
      numbers[count++] = *number;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count != numbers.size()) return std::nullopt;
  return Zone{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void on_tray_menu_event(shell::App& app, std::string_view id) {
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
    result = wm::window_action_by_name(id.substr(2), wm::TargetMode::LastFrontmost);
  } else if (id.starts_with("z:")) {
    const auto zone = zone_from_menu_id(id.substr(2));
    if (!zone) return;
    result = wm::snap_to_zone(*zone, std::nullopt, wm::TargetMode::LastFrontmost);
  } else {
    return;  // "title", ids shorter than two bytes, anything else
  }
  if (result) return;
  // The failure text is not shown: the interface's window page explains what is missing.
  reveal_main_window(app);
  app.emit(events::open_view, "\"windows\"");
}

void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event) {
  if (event.kind == shell::TrayIconEvent::Kind::click &&
      event.button == shell::TrayIconEvent::Button::left &&
      event.state == shell::TrayIconEvent::State::up) {
    reveal_main_window(app);
  }
}

}  // namespace lumivane
