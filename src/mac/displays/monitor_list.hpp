// The monitor list: the active displays as places for windows (bounds and work area), in
// CoreGraphics order, numbered and labelled as the display list does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/mac/displays/display_list.hpp"
#include "src/mac/displays/identities.hpp"

namespace lumivane::displays {

// Integer points in the global top-left space.
struct MonitorInfo {
  std::string gdi_name;  // the display number in decimal: how commands name a monitor
  bool primary = false;
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // bounds, truncated toward zero
  std::int32_t work_x = 0, work_y = 0, work_width = 0, work_height = 0;  // rounded
  std::uint32_t number = 0;  // the display list's number (not this list's order)
  std::string label;         // the alias, else the display list's name
  std::string alias;
  std::uint32_t width_mm = 0, height_mm = 0;
  float inches = 0;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

// The active displays with their work areas, in CoreGraphics order. Takes two display
// snapshots (so two main-thread queries of at most 3 s each: never call it on the main
// thread); a display present in only one of them is left out. Never fails.
std::vector<MonitorInfo> enumerate_monitors();

// The same from a display list and a later snapshot of identities.
std::vector<MonitorInfo> monitors_from(std::span<const DisplayInfo> displays,
                                       std::span<const DisplayIdentity> identities);

// JSON: an array of objects with the keys in the order the interface reads them.
std::string monitors_json(std::span<const MonitorInfo> monitors);

}  // namespace lumivane::displays
