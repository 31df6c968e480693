/*
 * Joins CoreGraphics' active displays to AppKit's screens. The screens are read on the main thread
 * and flipped from AppKit's bottom-left space into the top-left space of the display bounds. Each
 * display's bounds are then matched against the screen frames with a 1.5-point tolerance. The
 * matched screen supplies the name, and the vendor, model and serial numbers form the id.
 */
#include "src/mac/displays/identities.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "foundation/runtime/main_thread.hpp"
#include "platform/mac/appkit.hpp"
#include "platform/mac/cg.hpp"

namespace lumivane::displays {

namespace {

Rect from_platform(const mac::machine::Rect& r) { return {r.x, r.y, r.w, r.h}; }

void append_number(std::string& out, std::uint32_t value, int base) {
  char digits[16];
  // In base 16 a 32-bit value takes at most 8 digits, and in base 10 at most 10, both within the
  // 16-byte buffer.
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, base);
  (void)error;  // 32 bits always fit
  out.append(digits, end);
}

// Written so that a NaN on either side compares false and so never matches.
bool within_tolerance(double a, double b) { return std::fabs(a - b) < 1.5; }

}  // namespace

std::vector<ScreenInfo> flip_to_top_left(std::vector<ScreenInfo> screens) {
  if (screens.empty()) return screens;
  // Every frame is measured against the first screen's height. With that height at 1080, a screen
  // at y = 1080 of height 900 in bottom-left space ends up at y = -900, above the first screen.
  const double first_height = screens.front().frame.h;
  for (auto& screen : screens) {
    screen.frame.y = first_height - (screen.frame.y + screen.frame.h);
    screen.visible_frame.y = first_height - (screen.visible_frame.y + screen.visible_frame.h);
  }
  return screens;
}

std::vector<ScreenInfo> screens_on_main_thread() {
  if (!mac::appkit::on_main_thread()) return {};
  std::vector<ScreenInfo> screens;
  for (auto& screen : mac::appkit::screens()) {
    screens.push_back({std::move(screen.localized_name).value_or(std::string()),
                       from_platform(screen.frame), from_platform(screen.visible_frame)});
  }
  return flip_to_top_left(std::move(screens));
}

std::vector<ScreenInfo> query_screens() {
  // An unanswered or impossible query falls back to no screens, which leaves every identity
  // without a screen instead of failing.
  return query_main_thread(screens_on_main_thread).value_or(std::vector<ScreenInfo>());
}

const ScreenInfo* matching_screen(const Rect& bounds, std::span<const ScreenInfo> screens) {
  for (const auto& screen : screens) {
    const Rect& f = screen.frame;
    if (within_tolerance(f.x, bounds.x) && within_tolerance(f.y, bounds.y) &&
        within_tolerance(f.w, bounds.w) && within_tolerance(f.h, bounds.h)) {
      return &screen;
    }
  }
  return nullptr;
}

std::string display_identifier(std::uint32_t vendor, std::uint32_t model, std::uint32_t serial,
                               std::uint32_t display_id) {
  std::string id;
  append_number(id, vendor, 16);
  id.push_back('-');
  append_number(id, model, 16);
  // A zero serial gives nothing to tell two identical displays apart, so "u" and the display
  // number in decimal take its place.
  if (serial != 0) {
    id.push_back('-');
    append_number(id, serial, 16);
  } else {
    id.append("-u");
    append_number(id, display_id, 10);
  }
  return id;
}

std::vector<DisplayIdentity> display_identities(std::span<const ScreenInfo> screens) {
  auto active = mac::cg::active_displays(max_displays);
  if (!active) return {};
  std::vector<DisplayIdentity> identities;
  identities.reserve(active->size());
  for (const mac::cg::DisplayId display : *active) {
    DisplayIdentity identity;
    identity.bounds = from_platform(mac::cg::display_bounds(display));
    if (const ScreenInfo* screen = matching_screen(identity.bounds, screens)) {
      identity.screen = *screen;
    }
    identity.id = display_identifier(mac::cg::display_vendor_number(display),
                                     mac::cg::display_model_number(display),
                                     mac::cg::display_serial_number(display), display);
    identity.display_id = display;
    identities.push_back(std::move(identity));
  }
  return identities;
}

std::vector<DisplayIdentity> display_identities() {
  const auto screens = query_screens();
  return display_identities(screens);
}

}  // namespace lumivane::displays
