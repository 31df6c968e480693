/*
 * Builds the window-placement view of the active displays by joining each display identity with
 * the display-list entry of the same id, keeping the identities' order. The display list supplies
 * the number, label, alias, physical size and primary flag. The identity supplies the bounds and
 * the work area. enumerate_monitors takes the display list first and the identities second, and
 * monitors_from then drops any identity whose id is missing from the display list.
 */
#include "src/mac/displays/monitor_list.hpp"

#include <algorithm>

#include "foundation/json/record.hpp"
#include "src/mac/displays/convert.hpp"

namespace lumivane::displays {

std::vector<MonitorInfo> monitors_from(std::span<const DisplayInfo> displays,
                                       std::span<const DisplayIdentity> identities) {
  std::vector<MonitorInfo> monitors;
  // This is an upper bound: skipped identities leave the vector shorter.
  monitors.reserve(identities.size());
  for (const auto& identity : identities) {
    // Displays that share an identifier all take the first one's number, label and flags.
    const auto found = std::ranges::find(displays, identity.id, &DisplayInfo::id);
    if (found == displays.end()) continue;  // came or went between the two snapshots
    const DisplayInfo& display = *found;
    const Rect& bounds = identity.bounds;
    // Without a screen the work area is the bounds themselves, but the work area is rounded where
    // the bounds are truncated, so x = 10.7 gives x 10 and work_x 11.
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
  // The display list is taken before the identities; monitors_from relies on this order.
  const auto displays = enumerate_displays();
  const auto identities = display_identities();
  return monitors_from(displays, identities);
}

}  // namespace lumivane::displays
