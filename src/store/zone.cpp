#include "src/store/zone.hpp"

#include "foundation/json/record_read.hpp"

namespace lumivane {

std::expected<Zone, std::string> read_zone(const nlohmann::json& value) {
  return json::read_value<Zone>(value);
}

}  // namespace lumivane
