#include "store/zone.hpp"

#include <nlohmann/json.hpp>

#include "json/messages.hpp"
#include "json/value.hpp"

namespace lumivane {

std::expected<Zone, std::string> read_zone(const nlohmann::json& value) {
  Zone zone;
  if (value.is_object()) {
    // The parsed object holds its keys in byte order: h, w, x, y.
    for (const auto& [key, member] : value.items()) {
      double* field = key == "x"   ? &zone.x
                      : key == "y" ? &zone.y
                      : key == "w" ? &zone.w
                      : key == "h" ? &zone.h
                                   : nullptr;
      if (field == nullptr) continue;
      auto number = json::read_f64(member);
      if (!number) return std::unexpected(std::move(number.error()));
      *field = *number;
    }
    return zone;
  }
  if (value.is_array()) {
    if (value.size() > 4) {
      return std::unexpected(json::invalid_length(value.size(), "fewer elements in array"));
    }
    double* fields[] = {&zone.x, &zone.y, &zone.w, &zone.h};
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto number = json::read_f64(value[i]);
      if (!number) return std::unexpected(std::move(number.error()));
      *fields[i] = *number;
    }
    return zone;
  }
  return std::unexpected(json::invalid_type(value, "struct Zone"));
}

}  // namespace lumivane
