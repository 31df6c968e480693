/*
 * Places the target window. Each entry point finds the window through focused_window, reads its
 * frame, picks a monitor, computes a rectangle with the geometry functions and writes it with
 * set_window_frame. A failure at any step ends the call with that step's text and writes nothing.
 */
#include "src/mac/wm/placement.hpp"

#include <algorithm>
#include <vector>

#include "src/mac/wm/texts.hpp"
#include "src/store/store.hpp"

namespace lumivane::wm {
namespace {

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::expected<void, std::string> write_frame(const WindowRef& window, const WindowFrame& frame) {
  return set_window_frame(window, frame.x, frame.y, frame.w, frame.h);
}

// The gap is read from a fresh settings snapshot on every call, so a changed gap applies to the
// next placement.
std::uint32_t current_gap() { return settings_snapshot().windows.gap; }

std::expected<void, std::string> move_to_neighbour(const WindowRef& window,
                                                   const WindowFrame& frame,
                                                   const displays::MonitorInfo& current,
                                                   std::vector<displays::MonitorInfo> monitors,
                                                   bool next) {
  // With fewer than two monitors there is no neighbour, so this fails before any frame is written.
  if (monitors.size() < 2) return failure(texts::single_screen);
  // The vector is taken by value, so sorting here leaves the caller's list alone. The sort is
  // stable, so monitors with equal numbers keep their enumeration order.
  std::ranges::stable_sort(monitors, {}, &displays::MonitorInfo::number);
  // If the current monitor's gdi_name is not in the list, index stays 0. Next then picks sorted
  // entry 1 and previous picks the last entry. With 3 monitors and index 2, next wraps to 0.
  std::size_t index = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].gdi_name == current.gdi_name) {
      index = i;
      break;
    }
  }
  const auto& target = monitors[neighbour_index(index, monitors.size(), next)];
  return write_frame(window, moved_frame(frame, work_area_of(current), work_area_of(target)));
}

}  // namespace

std::expected<void, std::string> maximize_with_gap(const WindowRef& window,
                                                   const displays::MonitorInfo& monitor) {
  // The whole-area zone touches all four edges, so the full gap is kept from every edge of the
  // work area.
  return write_frame(window, zone_frame({0, 0, 1, 1}, work_area_of(monitor), current_gap()));
}

std::expected<void, std::string> snap_to_zone(const Zone& zone,
                                              std::optional<std::string_view> monitor,
                                              TargetMode mode) {
  // The window is looked up before the monitors, so its error (permission, no window) is reported
  // first and passed through unchanged.
  auto window = focused_window(mode);
  if (!window) return std::unexpected(std::move(window.error()));
  const auto monitors = displays::enumerate_monitors();
  const auto frame = read_window_frame(*window);
  if (!frame) return failure(texts::window_not_found);

  std::optional<displays::MonitorInfo> chosen;
  if (monitor) {
    // A name that matches no monitor fails with screen_not_found. It does not fall back to the
    // window's own monitor.
    auto named = std::ranges::find(monitors, *monitor, &displays::MonitorInfo::gdi_name);
    if (named != monitors.end()) chosen = *named;
  } else {
    // The monitor holding the window's centre, or the primary monitor when the centre is on none.
    chosen = screen_for_window(*frame, monitors);
  }
  if (!chosen) return failure(texts::screen_not_found);

  return write_frame(*window, zone_frame(zone, work_area_of(*chosen), current_gap()));
}

namespace {

// `name` is what the action was read from, for the refusal of an unknown one.
std::expected<void, std::string> run_action(std::optional<NamedAction> action,
                                            std::string_view name, TargetMode mode) {
  auto window = focused_window(mode);
  if (!window) return std::unexpected(std::move(window.error()));
  auto monitors = displays::enumerate_monitors();
  const auto frame = read_window_frame(*window);
  if (!frame) return failure(texts::window_not_found);
  const auto current = screen_for_window(*frame, monitors);
  if (!current) return failure(texts::screen_not_found);

  // An action that could not be parsed skips the switch and reaches the unknown-action text below.
  if (action) {
    switch (*action) {
      case NamedAction::center:
        return write_frame(*window, centered_frame(*frame, work_area_of(*current)));
      case NamedAction::maximize:
        return maximize_with_gap(*window, *current);
      case NamedAction::minimize:
        // Minimizing ignores the monitor, but it still fails if the frame or the monitor could not
        // be found.
        return set_window_minimized(*window, true);
      case NamedAction::topmost:
        // Topmost is always refused with this text.
        return failure(texts::topmost_refused);
      case NamedAction::next_monitor:
      case NamedAction::prev_monitor:
        return move_to_neighbour(*window, *frame, *current, std::move(monitors),
                                 *action == NamedAction::next_monitor);
    }
  }
  // The text is followed directly by the name as given, e.g. "foo" gives the unknown-action text
  // then "foo".
  std::string text(texts::unknown_action);
  text.append(name);
  return std::unexpected(std::move(text));
}

}  // namespace

std::expected<void, std::string> run_window_action(NamedAction action, TargetMode mode) {
  return run_action(action, action_name(action), mode);
}

std::expected<void, std::string> window_action_by_name(std::string_view name, TargetMode mode) {
  // An unknown name parses to nullopt, and the original string is kept for the refusal text.
  return run_action(parse_action_name(name), name, mode);
}

}  // namespace lumivane::wm
