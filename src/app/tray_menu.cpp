#include "app/tray_menu.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/main_window.hpp"
#include "app/program_main.hpp"
#include "mac/wm/frontmost.hpp"
#include "mac/wm/placement.hpp"
#include "runtime/events.hpp"
#include "support/threads.hpp"

namespace lumivane {
namespace {

using shell::MenuEntry;

// A label: the text, a run of plain spaces and the shortcut's key glyphs.
std::string label(std::string_view text, std::size_t spaces, std::string_view glyphs) {
  std::string out(text);
  out.append(spaces, ' ');
  out.append(glyphs);
  return out;
}

MenuEntry zone_item(std::string_view text, std::size_t spaces, std::string_view glyphs, double x,
                    double y, double w, double h) {
  return MenuEntry::item(zone_menu_id(x, y, w, h), label(text, spaces, glyphs));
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
  constexpr double third = 1.0 / 3.0;
  constexpr double two_thirds = 2.0 / 3.0;
  return {
      MenuEntry::item("title", "Placer la dernière fenêtre utilisée", false),
      zone_item("Moitié gauche", 7, "⌃⌥←", 0, 0, 0.5, 1),
      zone_item("Moitié droite", 9, "⌃⌥→", 0.5, 0, 0.5, 1),
      zone_item("Moitié haute", 9, "⌃⌥↑", 0, 0, 1, 0.5),
      zone_item("Moitié basse", 9, "⌃⌥↓", 0, 0.5, 1, 0.5),
      MenuEntry::submenu("Quarts",
                         {
                             zone_item("Haut gauche", 8, "⌃⌥U", 0, 0, 0.5, 0.5),
                             zone_item("Haut droit", 11, "⌃⌥I", 0.5, 0, 0.5, 0.5),
                             zone_item("Bas gauche", 10, "⌃⌥J", 0, 0.5, 0.5, 0.5),
                             zone_item("Bas droit", 13, "⌃⌥K", 0.5, 0.5, 0.5, 0.5),
                         }),
      MenuEntry::submenu("Tiers",
                         {
                             zone_item("Premier tiers", 8, "⌃⌥D", 0, 0, third, 1),
                             zone_item("Tiers central", 9, "⌃⌥F", third, 0, third, 1),
                             zone_item("Dernier tiers", 9, "⌃⌥G", two_thirds, 0, third, 1),
                             zone_item("Deux tiers gauche", 2, "⌃⌥E", 0, 0, two_thirds, 1),
                             zone_item("Deux tiers droite", 4, "⌃⌥R", third, 0, two_thirds, 1),
                         }),
      MenuEntry::separator(),
      MenuEntry::item("a:maximize", label("Plein écran", 12, "⌃⌥↩")),
      MenuEntry::item("a:center", "Centrer"),
      MenuEntry::item("a:next_monitor", label("Écran suivant", 9, "⌃⌥N")),
      MenuEntry::item("a:prev_monitor", label("Écran précédent", 5, "⌃⌥B")),
      MenuEntry::separator(),
      MenuEntry::item("hide_others", "Masquer les autres applis"),
      MenuEntry::separator(),
      MenuEntry::item("open", "Ouvrir Lumivane"),
      MenuEntry::item("quit", "Quitter Lumivane"),
  };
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
