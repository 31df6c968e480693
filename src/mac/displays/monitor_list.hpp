// The monitor list: the active displays as places for windows (bounds and work area), in
// CoreGraphics order, numbered and labelled as the display list does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/json/record.hpp"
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

// Written with the keys in the order the interface reads them.
constexpr auto json_record(json::Of<MonitorInfo>) {
  return json::record(
      json::field("gdiName", &MonitorInfo::gdi_name), json::field("primary", &MonitorInfo::primary),
      json::field("x", &MonitorInfo::x), json::field("y", &MonitorInfo::y),
      json::field("width", &MonitorInfo::width), json::field("height", &MonitorInfo::height),
      json::field("workX", &MonitorInfo::work_x), json::field("workY", &MonitorInfo::work_y),
      json::field("workWidth", &MonitorInfo::work_width),
      json::field("workHeight", &MonitorInfo::work_height),
      json::field("number", &MonitorInfo::number), json::field("label", &MonitorInfo::label),
      json::field("alias", &MonitorInfo::alias), json::field("widthMm", &MonitorInfo::width_mm),
      json::field("heightMm", &MonitorInfo::height_mm),
      json::field("inches", &MonitorInfo::inches));
}

// The active displays with their work areas, in CoreGraphics order. Takes two display
// snapshots (so two main-thread queries of at most 3 s each: never call it on the main
// thread); a display present in only one of them is left out. Never fails.
std::vector<MonitorInfo> enumerate_monitors();

// The same from a display list and a later snapshot of identities.
std::vector<MonitorInfo> monitors_from(std::span<const DisplayInfo> displays,
                                       std::span<const DisplayIdentity> identities);

}  // namespace lumivane::displays
