// A rectangle in fractions of a display's work area, its JSON form and its id in the menu-bar
// icon's menu.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/record.hpp"

namespace lumivane {

struct Zone {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;

  bool operator==(const Zone&) const = default;
};

// In the settings an object; a command argument (json::read_value) may also give it as an array.
// As an argument: an object {x, y, w, h} (each a number, a missing one 0, other keys ignored,
// examined in byte order) or an array of up to four numbers x, y, w, h. Fails with the reader's
// text: "invalid type: …, expected f64", "invalid length N, expected fewer elements in array",
// "invalid type: …, expected struct Zone".
constexpr auto json_record(json::Of<Zone>) {
  return json::record("struct Zone", json::field("x", &Zone::x), json::field("y", &Zone::y),
                      json::field("w", &Zone::w), json::field("h", &Zone::h))
      .with_array_form();
}

// The zone's menu id: "z:" and the four numbers, shortest round-trip decimal, never in exponent
// form: "z:0,0,0.5,1".
std::string zone_menu_id(const Zone& zone);

// The zone of a menu id: after "z:", the pieces between commas that read as decimal numbers
// (foundation/support/number.hpp), in order, when exactly four of them do; none otherwise.
std::optional<Zone> zone_from_menu_id(std::string_view id);

}  // namespace lumivane
