// The active displays as every display operation sees them: CoreGraphics displays joined to
// their AppKit screens, in the global top-left space.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumivane::displays {

// Points, in the global space whose origin is the primary display's top-left corner, y down.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One AppKit screen.
struct ScreenInfo {
  std::string name;    // localised name; "" when the screen has none
  Rect frame;          // the whole screen
  Rect visible_frame;  // less the menu bar and the Dock: the area windows may fill
  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// One active display.
struct DisplayIdentity {
  std::string id;                    // display_identifier(): the key of aliases and commands
  std::optional<ScreenInfo> screen;  // the AppKit screen over the same area, if any
  Rect bounds;                       // CoreGraphics bounds
  std::uint32_t display_id = 0;      // the system's display number
  friend bool operator==(const DisplayIdentity&, const DisplayIdentity&) = default;
};

// At most this many active displays are listed.
inline constexpr std::uint32_t max_displays = 32;

// The AppKit screens in list order, flipped into the top-left space. Must run on the main
// thread; anywhere else it answers an empty list.
std::vector<ScreenInfo> screens_on_main_thread();

// screens_on_main_thread() asked of the main thread from any other thread: empty when the
// application handle is not stored yet or no answer comes within 3 s.
std::vector<ScreenInfo> query_screens();

// The active displays in CoreGraphics order, each matched to the first screen whose frame lies
// within 1.5 points of its bounds. Asks the main thread for the screens (at most 3 s); without
// them every `screen` is absent. Never fails; an empty list when CoreGraphics lists nothing.
std::vector<DisplayIdentity> display_identities();

// ---- The pieces, for callers that already hold the screens --------------------------------

// Screens given in AppKit's bottom-left space (origin at the first screen's bottom-left corner)
// moved into the top-left space: y becomes H0 − (y + h), H0 being the first screen's height.
std::vector<ScreenInfo> flip_to_top_left(std::vector<ScreenInfo> screens);

// The active displays joined to these screens.
std::vector<DisplayIdentity> display_identities(std::span<const ScreenInfo> screens);

// The first screen whose frame differs from `bounds` by less than 1.5 in each of x, y, w and h
// (a NaN anywhere never matches), or nullptr.
const ScreenInfo* matching_screen(const Rect& bounds, std::span<const ScreenInfo> screens);

// Vendor, model and serial in lower-case hexadecimal joined by "-" ("610-a050-2b"); without a
// serial, "-u" and the display number in decimal take its place ("610-a050-u1").
std::string display_identifier(std::uint32_t vendor, std::uint32_t model, std::uint32_t serial,
                               std::uint32_t display_id);

}  // namespace lumivane::displays
