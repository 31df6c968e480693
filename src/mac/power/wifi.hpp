// Wi-Fi, the one radio handled on a Mac: found, read and switched with `networksetup`.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/record.hpp"

namespace lumivane::power {

struct Radio {
  std::string kind = "wifi";
  std::string name = "Wi-Fi";
  bool on = false;
};

constexpr auto json_record(json::Of<Radio>) {
  return json::record(json::field("kind", &Radio::kind), json::field("name", &Radio::name),
                      json::field("on", &Radio::on));
}

// The device of the port listing's first line holding "Wi-Fi" or "AirPort": the next line
// must begin "Device: " (the rest, trimmed); no later block is looked at.
std::optional<std::string> wifi_device_in(std::string_view listing);
// Whether `-getairportpower`'s output says on (ends with "On", case-sensitive).
bool power_is_on(std::string_view output);

// Looked up anew at every call.
std::optional<std::string> find_wifi_device();
// Empty without a Wi-Fi device, else its one entry; never fails.
std::vector<Radio> read_radios();
// Only "wifi"; switches its power and answers the list read afterwards.
std::expected<std::vector<Radio>, std::string> set_radio(const std::string& kind, bool on);

}  // namespace lumivane::power
