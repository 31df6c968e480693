/*
 * Shows identification cards. identify_displays first destroys any window whose label carries the
 * overlay prefix. It then opens one card window per matching display through
 * open_identify_overlay, which builds the window from overlay_window, card_geometry and
 * overlay_script. The opened labels go to a detached thread that sleeps and then destroys them, so
 * the command returns as soon as the windows are open. Each card page gets its data from an init
 * script that sets two window globals before the page runs.
 */
#include "src/mac/displays/identify.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "foundation/json/record.hpp"
#include "foundation/json/writer.hpp"
#include "foundation/support/threads.hpp"
#include "src/mac/displays/texts.hpp"

namespace lumivane::displays {
namespace {

// Overlays always show the dark card, whatever the user's theme.
struct IdentifyTheme {
  bool light = false;
  std::string pref = "dark";
};

constexpr auto json_record(json::Of<IdentifyTheme>) {
  return json::record(json::field("light", &IdentifyTheme::light),
                      json::field("pref", &IdentifyTheme::pref));
}

// Labels are never reused while the program runs, so a late destroy can only hit its own window.
std::atomic<std::uint32_t> overlay_counter{1};

// The counter starts at 1 and fetch_add is atomic, so concurrent calls still get distinct labels
// such as "ident-1" and then "ident-2".
std::string next_overlay_label() {
  std::string label(overlay_label_prefix);
  label += std::to_string(overlay_counter.fetch_add(1));
  return label;
}

}  // namespace

constexpr auto json_record(json::Of<OverlayData>) {
  return json::record(
      json::field("connector", &OverlayData::connector),
      json::field("inches", &OverlayData::inches), json::field("kind", &OverlayData::kind),
      json::field("model", &OverlayData::model), json::field("name", &OverlayData::name),
      json::field("number", &OverlayData::number), json::field("primary", &OverlayData::primary),
      json::field("refresh", &OverlayData::refresh),
      json::field("resolution", &OverlayData::resolution));
}

CardGeometry card_geometry(const DisplayInfo& display) {
  const double x = display.x;
  const double y = display.y;
  const double width = display.width;
  const double height = display.height;
  // For a 1920 × 1080 display at (0, 0): h = 388.8 and w = min(1920, 505.44) = 505.44. The card's
  // top-left corner is then at (707.28, 345.6).
  const double h = 0.36 * height;
  // The min keeps the card inside a narrow display, whose width may be less than 1.3 times the
  // card height.
  const double w = std::min(width, 1.3 * h);
  return {{x + (width - w) * 0.5, y + (height - h) * 0.5}, {w, h}};
}

OverlayData overlay_data(const DisplayInfo& display) {
  OverlayData data;
  data.connector = display.connector;
  data.inches = static_cast<double>(display.inches);
  data.model = display.brand;
  if (!display.model.empty()) {
    // The space is added only when both parts are present, so a missing brand or model leaves no
    // stray space.
    if (!data.model.empty()) data.model += ' ';
    data.model += display.model;
  }
  data.name = display.alias.empty() ? display.name : display.alias;
  data.number = display.number;
  data.primary = display.primary;
  data.refresh = display.refresh;
  data.resolution = std::to_string(display.width) + "×" + std::to_string(display.height);
  return data;
}

std::string overlay_script(const DisplayInfo& display) {
  std::string script = "window.__LMVN_THEME__ = ";
  script += json::script_safe(json::to_text(IdentifyTheme{}));
  script += "; window.__LMVN_OVERLAY__ = ";
  script += json::script_safe(json::to_text(overlay_data(display)));
  script += ';';
  return script;
}

shell::WindowConfig overlay_window(const DisplayInfo& display, std::string label) {
  const CardGeometry card = card_geometry(display);
  shell::WindowConfig config;
  config.label = std::move(label);
  config.page = "index.html";
  config.title = "Lumivane";
  config.size = card.size;
  config.position = card.position;
  config.resizable = false;
  config.decorations = false;
  config.always_on_top = true;
  config.all_workspaces = true;
  config.shadow = false;
  config.focus = false;
  config.visible = true;
  config.shown_when_painted = true;
  config.init_scripts.push_back(overlay_script(display));
  return config;
}

std::optional<std::string> open_identify_overlay(shell::App& app, const DisplayInfo& display) {
  const shell::WindowConfig config = overlay_window(display, next_overlay_label());
  // A refused window yields no label, so identify_displays neither counts it nor schedules its
  // destruction.
  if (!app.build_window(config)) return std::nullopt;
  // The builder was given both already; the requests repeat them, as the window manager may
  // have placed the window elsewhere.
  (void)app.move_window(config.label, *config.position);
  (void)app.resize_window(config.label, config.size);
  return config.label;
}

void close_identify_later(shell::App& app, const std::vector<std::string>& labels,
                          std::chrono::nanoseconds delay) {
  std::this_thread::sleep_for(delay);  // resumes by itself when a signal interrupts it
  for (const std::string& label : labels) (void)app.destroy_window(label);
}

std::expected<void, std::string> identify_displays(shell::App& app, std::optional<std::string> id) {
  for (const std::string& label : app.window_labels()) {
    // Clearing earlier overlays keeps repeated calls from stacking cards. An earlier call's timer
    // may still fire later and ask to destroy those labels, which by then are gone.
    if (label.starts_with(overlay_label_prefix)) (void)app.destroy_window(label);
  }
  std::vector<std::string> opened;
  for (const DisplayInfo& display : enumerate_displays()) {
    // With an id, only the display whose id matches gets a card; an unknown id opens none and so
    // ends in the failure below.
    if (id && *id != display.id) continue;
    if (auto label = open_identify_overlay(app, display)) opened.push_back(std::move(*label));
  }
  if (opened.empty()) return std::unexpected(std::string(texts::nothing_to_identify));
  spawn_detached("closing the identification overlays",
                 [&app, labels = std::move(opened)] { close_identify_later(app, labels); });
  return {};
}

}  // namespace lumivane::displays
