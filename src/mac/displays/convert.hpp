// Float to integer conversions that never overflow: NaN gives 0, the rest clamps to the range.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace lumivane::displays {

// `whole` is already integral (rounded or truncated); it is clamped to Int's range.
template <std::integral Int>
constexpr Int clamp_whole(double whole) {
  if (std::isnan(whole)) return 0;
  constexpr auto lowest = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr auto highest = static_cast<double>(std::numeric_limits<Int>::max());
  if (whole <= lowest) return std::numeric_limits<Int>::min();
  if (whole >= highest) return std::numeric_limits<Int>::max();
  return static_cast<Int>(whole);
}

// Rounded half away from zero.
template <std::integral Int>
Int round_to(double value) {
  return clamp_whole<Int>(std::round(value));
}

// Truncated toward zero.
template <std::integral Int>
Int truncate_to(double value) {
  return clamp_whole<Int>(std::trunc(value));
}

}  // namespace lumivane::displays
