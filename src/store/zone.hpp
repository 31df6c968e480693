// A rectangle in fractions of a display's work area, and its reader for command arguments.
#pragma once

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace lumivane {

struct Zone {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;

  bool operator==(const Zone&) const = default;
};

// An object {x, y, w, h} (each a number, a missing one 0, other keys ignored, examined in
// byte order) or an array of up to four numbers x, y, w, h. Fails with the reader's text:
// "invalid type: …, expected f64", "invalid length N, expected fewer elements in array",
// "invalid type: …, expected struct Zone".
std::expected<Zone, std::string> read_zone(const nlohmann::json& value);

}  // namespace lumivane
