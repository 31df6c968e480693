// The arithmetic of window placement: zones with gaps, centring and moves between displays.
// Pure functions over plain rectangles, in the global top-left space (points, y down).
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/store/zone.hpp"

namespace lumivane::wm {

// A window's rectangle as Accessibility reports it: top-left corner, width and height.
struct WindowFrame {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// A display's work area, as floats for the arithmetic.
struct WorkArea {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
};

// Smallest size a zone gives before the edge insets are taken off.
inline constexpr double min_zone_width = 120.0;
inline constexpr double min_zone_height = 80.0;

// The zone's share of the work area, `gap` points from the work area's edges and half of it from
// each neighbouring zone. Width and height are at least 1 whatever the gap or the numbers.
WindowFrame zone_frame(const Zone& zone, const WorkArea& work, std::uint32_t gap);

// The window at its size (shrunk to the work area when larger) in the middle of the work area.
WindowFrame centered_frame(const WindowFrame& frame, const WorkArea& work);

// The window at the same relative place and size on another work area: the top-left corner at
// most 95 % across, the size at most the whole work area.
WindowFrame moved_frame(const WindowFrame& frame, const WorkArea& from, const WorkArea& to);

// The position after `current` among `count` displays (next), or before it, wrapping around.
std::size_t neighbour_index(std::size_t current, std::size_t count, bool next);

}  // namespace lumivane::wm
