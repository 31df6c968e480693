// The target window of another application, reached through Accessibility: found by mode, its
// frame read and written, minimised, and the monitor it lies on.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "platform/mac/ax.hpp"
#include "src/mac/displays/monitor_list.hpp"
#include "src/mac/wm/geometry.hpp"

namespace lumivane::wm {

// Which application's window the operations act on.
enum class TargetMode {
  focused_app,     // focused system-wide: the global shortcuts
  last_frontmost,  // the last frontmost application other than this program: interface, menu
};

// The window element. It releases itself once, when the last copy goes.
using WindowRef = mac::ax::Element;

// The focused window (else the main window) of the mode's application, or the French failure.
// The permission is checked first, before any element exists.
std::expected<WindowRef, std::string> focused_window(TargetMode mode);

// Position and size; nothing when either cannot be read or holds a value of another type.
std::optional<WindowFrame> read_window_frame(const WindowRef& window);

// Writes position, size, then the position again (a size change may move the window). Refused
// writes are ignored (a fixed-size window still moves), but a window gone before the first write
// answers "Fenêtre introuvable".
std::expected<void, std::string> set_window_frame(const WindowRef& window, double x, double y,
                                                  double w, double h);

// Minimises or restores; a window gone answers "Fenêtre introuvable", other refusals are ignored.
std::expected<void, std::string> set_window_minimized(const WindowRef& window, bool minimized);

// The first monitor, in list order, whose bounds hold the window's centre (right and bottom
// edges open), else the first primary one, else nothing.
std::optional<displays::MonitorInfo> screen_for_window(
    const WindowFrame& frame, std::span<const displays::MonitorInfo> monitors);

// A monitor's work area as floats.
WorkArea work_area_of(const displays::MonitorInfo& monitor);

}  // namespace lumivane::wm
