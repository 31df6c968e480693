#include "src/mac/wm/geometry.hpp"

namespace lumivane::wm {
namespace {

// Comparisons written so that a NaN gives the bound: `v > floor` is false for a NaN.
double at_least(double v, double floor) { return v > floor ? v : floor; }
double at_most(double v, double cap) { return v < cap ? v : cap; }

// Sizes handed to Accessibility are never below one point (nor NaN).
double final_size(double v) { return at_least(v, 1.0); }

// A zone edge this close to the work area's edge counts as touching it.
constexpr double edge_near = 0.001;
constexpr double edge_far = 0.999;

}  // namespace

WindowFrame zone_frame(const Zone& zone, const WorkArea& work, std::uint32_t gap) {
  const double g = static_cast<double>(gap);
  const double half = 0.5 * g;
  const double lx = zone.x <= edge_near ? half : 0.0;
  const double ty = zone.y <= edge_near ? half : 0.0;
  const double rx = zone.x + zone.w >= edge_far ? half : 0.0;
  const double by = zone.y + zone.h >= edge_far ? half : 0.0;
  WindowFrame out;
  out.x = work.x + zone.x * work.w + half + lx;
  out.y = work.y + zone.y * work.h + half + ty;
  out.w = final_size(at_least(zone.w * work.w - g, min_zone_width) - lx - rx);
  out.h = final_size(at_least(zone.h * work.h - g, min_zone_height) - ty - by);
  return out;
}

WindowFrame centered_frame(const WindowFrame& frame, const WorkArea& work) {
  const double w = at_most(frame.w, work.w);
  const double h = at_most(frame.h, work.h);
  return {(work.w - w) * 0.5 + work.x, (work.h - h) * 0.5 + work.y, final_size(w), final_size(h)};
}

WindowFrame moved_frame(const WindowFrame& frame, const WorkArea& from, const WorkArea& to) {
  const double px = at_most(at_least((frame.x - from.x) / from.w, 0.0), 0.95);
  const double py = at_most(at_least((frame.y - from.y) / from.h, 0.0), 0.95);
  const double sw = at_most(frame.w / from.w, 1.0);
  const double sh = at_most(frame.h / from.h, 1.0);
  return {px * to.w + to.x, py * to.h + to.y, final_size(sw * to.w), final_size(sh * to.h)};
}

std::size_t neighbour_index(std::size_t current, std::size_t count, bool next) {
  if (count == 0) return 0;
  return next ? (current + 1) % count : (current + count - 1) % count;
}

}  // namespace lumivane::wm
