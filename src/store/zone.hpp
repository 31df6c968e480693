// A rectangle in fractions of a display's work area, and its JSON form.
#pragma once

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

}  // namespace lumivane
