#include "mac/displays/monitor_list.hpp"

#include <algorithm>

#include "mac/displays/convert.hpp"

namespace lumivane::displays {

std::vector<MonitorInfo> monitors_from(std::span<const DisplayInfo> displays,
                                       std::span<const DisplayIdentity> identities) {
  std::vector<MonitorInfo> monitors;
  monitors.reserve(identities.size());
  for (const auto& identity : identities) {
    // Displays that share an identifier all take the first one's number, label and flags.
    const auto found = std::ranges::find(displays, identity.id, &DisplayInfo::id);
    if (found == displays.end()) continue;  // came or went between the two snapshots
    const DisplayInfo& display = *found;
    const Rect& bounds = identity.bounds;
    const Rect& work = identity.screen ? identity.screen->visible_frame : identity.bounds;
    monitors.push_back({
        .gdi_name = std::to_string(identity.display_id),
        .primary = display.primary,
        .x = truncate_to<std::int32_t>(bounds.x),
        .y = truncate_to<std::int32_t>(bounds.y),
        .width = truncate_to<std::int32_t>(bounds.w),
        .height = truncate_to<std::int32_t>(bounds.h),
        .work_x = round_to<std::int32_t>(work.x),
        .work_y = round_to<std::int32_t>(work.y),
        .work_width = round_to<std::int32_t>(work.w),
        .work_height = round_to<std::int32_t>(work.h),
        .number = display.number,
        .label = display.alias.empty() ? display.name : display.alias,
        .alias = display.alias,
        .width_mm = display.width_mm,
        .height_mm = display.height_mm,
        .inches = display.inches,
    });
  }
  return monitors;
}

std::vector<MonitorInfo> enumerate_monitors() {
  const auto displays = enumerate_displays();
  const auto identities = display_identities();
  return monitors_from(displays, identities);
}

void write_monitor(json::Writer& out, const MonitorInfo& m) {
  out.begin_object();
  out.key("gdiName");
  out.string(m.gdi_name);
  out.key("primary");
  out.boolean(m.primary);
  out.key("x");
  out.integer(m.x);
  out.key("y");
  out.integer(m.y);
  out.key("width");
  out.integer(m.width);
  out.key("height");
  out.integer(m.height);
  out.key("workX");
  out.integer(m.work_x);
  out.key("workY");
  out.integer(m.work_y);
  out.key("workWidth");
  out.integer(m.work_width);
  out.key("workHeight");
  out.integer(m.work_height);
  out.key("number");
  out.unsigned_integer(m.number);
  out.key("label");
  out.string(m.label);
  out.key("alias");
  out.string(m.alias);
  out.key("widthMm");
  out.unsigned_integer(m.width_mm);
  out.key("heightMm");
  out.unsigned_integer(m.height_mm);
  out.key("inches");
  out.f32(m.inches);
  out.end_object();
}

std::string monitors_json(std::span<const MonitorInfo> monitors) {
  std::string text;
  json::Writer out(text);
  out.begin_array();
  for (const auto& monitor : monitors) write_monitor(out, monitor);
  out.end_array();
  return text;
}

}  // namespace lumivane::displays
