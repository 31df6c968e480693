/*
 * Keeps the menu-bar icon in step with the pending update. Tooltip and image are rebuilt from
 * update::pending_version on each call, and the badge is drawn into a copy of the plain icon. A
 * never-ending thread calls blink_pass, which alternates badged and plain images and uses
 * BlinkState to restore the icon once after the update disappears.
 */
#include "src/app/tray.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "src/app/app_context.hpp"
#include "src/app/texts.hpp"
#include "src/update/update_check.hpp"

namespace lumivane {
namespace {

constexpr std::string_view tray_id = "main";

}  // namespace

std::string tray_tooltip(const std::optional<std::string>& pending_version) {
  if (!pending_version) return "Lumivane";
  std::string tooltip(app::texts::update_tooltip_lead);
  tooltip.append(*pending_version).append(app::texts::update_tooltip_tail);
  return tooltip;
}

void refresh_tray_with(shell::App& app, const std::optional<shell::RgbaImage>& icon) {
  // Without the tray nothing is set, not even the tooltip.
  if (!app.has_tray(tray_id)) return;
  // The version is read once so that the tooltip and the image follow the same answer.
  const auto version = update::pending_version();
  app.set_tray_tooltip(tray_id, tray_tooltip(version));
  if (!icon) return;
  app.set_tray_image(tray_id, version ? badged(*icon) : *icon);
}

void refresh_tray(shell::App& app) { refresh_tray_with(app, app_context().default_icon); }

void paint_badge(shell::RgbaImage& image) {
  const std::uint32_t width = image.width, height = image.height;
  if (width == 0 || height == 0) return;
  // The product is computed in 64 bits so that a large width × height cannot wrap before the
  // comparison. This check is what lets the loop below step through the buffer four bytes per
  // pixel.
  if (static_cast<std::uint64_t>(width) * height * 4 != image.pixels.size()) return;
  const float m = static_cast<float>(std::min(width, height));
  const float outer = std::max(0.36f * m, 4.0f);
  const float ring = std::max(0.06f * m, 1.5f);
  // For a 32 × 32 icon: m = 32, outer = 11.52, ring = 1.92 and inner = 9.6. The centre sits at
  // (19.98, 19.98), so the ring reaches 31.5, half a pixel short of the far edges.
  const float cx = (static_cast<float>(width) - outer) - 0.5f;
  const float cy = (static_cast<float>(height) - outer) - 0.5f;
  const float inner = outer - ring;
  std::uint8_t* pixel = image.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const float dy = static_cast<float>(y) - cy;
    for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
      const float dx = static_cast<float>(x) - cx;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Pixels beyond the outer radius keep their colour, so the icon still shows around the
      // badge.
      if (d <= inner) {
        pixel[0] = 0xFF, pixel[1] = 0xB5, pixel[2] = 0x47, pixel[3] = 0xFF;
      } else if (d <= outer) {
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0xFF;
      }
    }
  }
}

shell::RgbaImage badged(const shell::RgbaImage& plain) {
  // The copy leaves the plain image untouched for the next unbadged pass.
  shell::RgbaImage image = plain;
  paint_badge(image);
  return image;
}

void blink_pass(shell::App& app, BlinkState& state, const std::optional<shell::RgbaImage>& icon) {
  const bool pending = update::pending_version().has_value();  // poisoned reads as none
  if (!pending) {
    // A badge still showing, or an update withdrawn since the last pass (by the interface's
    // own check, say): the tooltip must stop naming it.
    if (state.badge_shown || state.saw_pending) refresh_tray_with(app, icon);
    // Resetting here makes the next pending update start with the badged image.
    state.badge_shown = false;
    state.saw_pending = false;
    return;
  }
  state.saw_pending = true;
  if (app.has_tray(tray_id) && icon) {
    app.set_tray_image(tray_id, state.badge_shown ? *icon : badged(*icon));
  }
  // The flag flips even when no image could be set, so the alternation keeps its phase.
  state.badge_shown = !state.badge_shown;
}

void tray_blink_loop(shell::App& app) {
  BlinkState state;
  while (true) {
    // The first pass runs only after the first sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // resumes after signals
    blink_pass(app, state, app_context().default_icon);
  }
}

}  // namespace lumivane
