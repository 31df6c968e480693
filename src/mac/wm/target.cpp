/*
 * Reaches windows through Accessibility. It resolves the target application (the system-wide
 * focused application, or the tracker's last frontmost pid), takes that application's focused or
 * main window, reads and writes its position and size, and maps a frame to a monitor by the
 * frame's centre. Every attribute read goes through read_attribute, which treats any error as
 * absence.
 */
#include "src/mac/wm/target.hpp"

#include <cstdint>

#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/texts.hpp"

namespace lumivane::wm {
namespace ax = mac::ax;
namespace {

// A read counts only when it succeeded with a value; a value that came with an error is dropped
// (and so released) here.
std::optional<ax::Value> read_attribute(const ax::Element& element, std::string_view attribute) {
  ax::Copied copied = ax::copy_attribute(element, attribute);
  if (copied.error != ax::Error::success || !copied.value) return std::nullopt;
  return std::move(copied.value);
}

std::optional<ax::Element> read_element(const ax::Element& element, std::string_view attribute) {
  auto value = read_attribute(element, attribute);
  if (!value) return std::nullopt;
  return ax::value_element(*value);
}

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace

std::expected<WindowRef, std::string> focused_window(TargetMode mode) {
  // The trust check comes first, so without permission no other failure text can appear.
  if (!ax::is_process_trusted()) return failure(texts::permission);

  std::optional<ax::Element> app;
  if (mode == TargetMode::focused_app) {
    app = read_element(ax::create_system_wide(), "AXFocusedApplication");
    if (!app) return failure(texts::no_focused_app);
  } else {
    const pid_t pid = last_frontmost_pid();
    // A pid below 1 means the tracker has not yet seen another application in front.
    if (pid < 1) return failure(texts::click_first);
    // The element is built from the pid without checking that the process still exists. A stale
    // pid fails below as no window.
    app = ax::create_application(pid);
  }

  // The focused window is preferred. The main window is tried only when the focused one cannot be
  // read.
  if (auto window = read_element(*app, "AXFocusedWindow")) return std::move(*window);
  if (auto window = read_element(*app, "AXMainWindow")) return std::move(*window);
  return failure(texts::no_window);
}

std::optional<WindowFrame> read_window_frame(const WindowRef& window) {
  auto position_value = read_attribute(window, "AXPosition");
  if (!position_value) return std::nullopt;
  auto size_value = read_attribute(window, "AXSize");
  if (!size_value) return std::nullopt;
  const auto position = ax::value_point(*position_value);
  const auto size = ax::value_size(*size_value);
  if (!position || !size) return std::nullopt;  // not a frame at all: no 0 × 0 window
  return WindowFrame{position->x, position->y, size->w, size->h};
}

std::expected<void, std::string> set_window_frame(const WindowRef& window, double x, double y,
                                                  double w, double h) {
  const ax::Value position = ax::create_point({x, y});
  const ax::Value size = ax::create_size({w, h});
  // Only invalid_element counts as a lost window. Other errors from this write, and every error
  // from the two writes after it, are ignored.
  if (ax::set_attribute(window, "AXPosition", position) == ax::Error::invalid_element) {
    return failure(texts::window_not_found);
  }
  (void)ax::set_attribute(window, "AXSize", size);
  (void)ax::set_attribute(window, "AXPosition", position);
  // Success here means only that the first position write did not report an invalid element; the
  // size may not have been applied.
  return {};
}

std::expected<void, std::string> set_window_minimized(const WindowRef& window, bool minimized) {
  if (ax::set_attribute(window, "AXMinimized", ax::create_boolean(minimized)) ==
      ax::Error::invalid_element) {
    return failure(texts::window_not_found);
  }
  return {};
}

std::optional<displays::MonitorInfo> screen_for_window(
    const WindowFrame& frame, std::span<const displays::MonitorInfo> monitors) {
  // Centre of the frame, e.g. x 100 and width 800 give cx 500.
  const double cx = 0.5 * frame.w + frame.x;
  const double cy = 0.5 * frame.h + frame.y;
  // 64-bit sums: a monitor near the end of the 32-bit range must not wrap around.
  for (const auto& monitor : monitors) {
    const auto right = static_cast<std::int64_t>(monitor.x) + monitor.width;
    const auto bottom = static_cast<std::int64_t>(monitor.y) + monitor.height;
    // The intervals are half-open, so a point on a shared edge belongs to the right or lower
    // monitor. For x 0 and width 1920, cx 1920 is not on that monitor.
    if (monitor.x <= cx && cx < static_cast<double>(right) && monitor.y <= cy &&
        cy < static_cast<double>(bottom)) {
      return monitor;
    }
  }
  // When the centre lies outside every monitor, the primary monitor is used. With no primary
  // monitor, the result is nullopt.
  for (const auto& monitor : monitors) {
    if (monitor.primary) return monitor;
  }
  return std::nullopt;
}

WorkArea work_area_of(const displays::MonitorInfo& monitor) {
  // This uses the work area fields, not the full monitor bounds, so placements stay inside the
  // work area.
  return {static_cast<double>(monitor.work_x), static_cast<double>(monitor.work_y),
          static_cast<double>(monitor.work_width), static_cast<double>(monitor.work_height)};
}

}  // namespace lumivane::wm
