/*
 * Handles Wi-Fi through networksetup. The device is found afresh on each call by scanning the
 * hardware-port listing; its power state is then read from -getairportpower or switched with
 * -setairportpower. After a switch the state is read again, so the answer shows what networksetup
 * reports.
 */
#include "src/mac/power/wifi.hpp"

#include "foundation/process/runner.hpp"
#include "foundation/support/utf8.hpp"
#include "src/mac/power/texts.hpp"

namespace lumivane::power {

std::optional<std::string> wifi_device_in(std::string_view listing) {
  constexpr std::string_view device_lead = "Device: ";
  bool port_seen = false;
  // The listing is read one line at a time, with a CR before each LF dropped.
  while (true) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (port_seen) {
      // Only the line right after a port line is tried; anything else ends the search with no
      // device.
      if (!line.starts_with(device_lead)) return std::nullopt;
      return std::string(trim_white_space(line.substr(device_lead.size())));
    }
    port_seen = line.find("Wi-Fi") != std::string_view::npos ||
                line.find("AirPort") != std::string_view::npos;
    // A port line that is the last line finds no device.
    if (end == std::string_view::npos) return std::nullopt;
    listing.remove_prefix(end + 1);
  }
}

// "Wi-Fi Power (en0): On\n" trims to text ending "On" and reads true; "Off" ends in "ff" and reads
// false.
bool power_is_on(std::string_view output) { return trim_white_space(output).ends_with("On"); }

std::optional<std::string> find_wifi_device() {
  const auto listing = run_program("networksetup", {"-listallhardwareports"});
  if (!listing) return std::nullopt;
  return wifi_device_in(*listing);
}

std::vector<Radio> read_radios() {
  const auto device = find_wifi_device();
  if (!device) return {};
  const auto power = run_program("networksetup", {"-getairportpower", *device});
  // A failed power query still gives the entry, marked off.
  return {Radio{.on = power && power_is_on(*power)}};
}

std::expected<std::vector<Radio>, std::string> set_radio(const std::string& kind, bool on) {
  if (kind != "wifi") return std::unexpected(std::string(texts::only_wifi));
  const auto device = find_wifi_device();
  if (!device) return std::unexpected(std::string(texts::no_wifi));
  if (auto switched = run_program("networksetup", {"-setairportpower", *device, on ? "on" : "off"});
      !switched) {
    // networksetup's own failure text is passed back.
    return std::unexpected(std::move(switched.error()));
  }
  return read_radios();
}

}  // namespace lumivane::power
