/*
 * Implements the emulated display services over the machine document. Queries go through
 * display_for or the fault hook, which may delay or fail them, and then read one display record
 * from a snapshot. A display configuration is a move-only handle that collects requested origins.
 * Completion validates the whole arrangement in arrange and applies it in one machine transaction,
 * shifting windows along with their displays. Every entry point consults a "cg." fault before
 * touching state, and the order of that check against invalidating the handle decides whether a
 * refused call ends the configuration.
 */
#include "platform/mac/cg.hpp"

#include <utility>

#include "platform/mac/internal.hpp"

namespace lumivane::mac::cg {

namespace {

using internal::is_true;
using internal::json;
using internal::member;

// Reads the fault's numeric code and casts it to Error. When the fault carries none, the fallback
// is used.
Error fault_error(const json& fault, Error fallback) {
  return static_cast<Error>(internal::fault_code(fault, static_cast<std::int64_t>(fallback)));
}

// The display's record for one query, or nullptr (not active, or an "error" fault).
std::pair<std::shared_ptr<const machine::Document>, const json*> display_for(DisplayId display,
                                                                             const char* query) {
  if (auto fault = machine::take_fault("cg.display", {{"display", display}, {"query", query}})) {
    internal::apply_delay(*fault);
    if (internal::kind_of(*fault) == "error") return {nullptr, nullptr};
  }
  auto doc = internal::current();
  if (!doc) return {nullptr, nullptr};
  const json* record = machine::find_display(*doc, display);
  return {doc, record};
}

std::uint32_t unsigned_member(DisplayId display, const char* query, const char* key) {
  auto [doc, record] = display_for(display, query);
  if (record == nullptr) return 0;
  double value = internal::number_or(*record, key, 0);
  // Values outside the uint32 range, and NaN (both comparisons fail), answer 0. An in-range
  // fraction truncates, so 12.7 gives 12.
  return value >= 0 && value <= 4294967295.0 ? static_cast<std::uint32_t>(value) : 0;
}

// Half-open intervals, so rectangles that only share an edge do not overlap. For example, x=0 with
// w=100 against x=100 fails 100 < 100.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The left and top edges are inside and the right and bottom edges are outside, so a point on a
// shared border belongs to exactly one of two abutting displays.
bool contains(const Rect& r, double x, double y) {
  return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

const char* option_name(ConfigureOption option) {
  switch (option) {
    case ConfigureOption::for_app_only:
      return "app";
    case ConfigureOption::for_session:
      return "session";
    case ConfigureOption::permanently:
      return "permanent";
  }
  return "unknown";
}

// Applies the origins to the document, or answers why the arrangement is impossible.
Error arrange(json& doc, const std::map<DisplayId, std::pair<std::int32_t, std::int32_t>>& origins,
              ConfigureOption option) {
  json* displays = doc.contains("displays") ? &doc["displays"] : nullptr;
  if (displays == nullptr || !displays->is_array()) return Error::cannot_complete;

  std::vector<Rect> before, after;
  for (const auto& display : *displays) {
    Rect bounds = machine::display_bounds(display);
    before.push_back(bounds);
    auto id = static_cast<DisplayId>(internal::number_or(display, "id", 0));
    if (auto it = origins.find(id); it != origins.end()) {
      bounds.x = it->second.first;
      bounds.y = it->second.second;
    }
    after.push_back(bounds);
  }
  bool origin_taken = false;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i].x == 0 && after[i].y == 0) origin_taken = true;
    for (std::size_t j = i + 1; j < after.size(); ++j) {
      // Identical rectangles are exempt, so mirrored displays may coincide. Any other overlap
      // refuses the whole arrangement.
      if (after[i] != after[j] && overlaps(after[i], after[j])) return Error::invalid_operation;
    }
  }
  // Some display must sit exactly at (0, 0), or the arrangement is refused.
  if (!origin_taken) return Error::invalid_operation;

  // Windows travel with the display under their centre.
  if (json* apps = doc.contains("applications") ? &doc["applications"] : nullptr;
      apps && apps->is_array()) {
    for (auto& app : *apps) {
      if (!app.contains("windows") || !app["windows"].is_array()) continue;
      for (auto& window : app["windows"]) {
        double cx = internal::number_or(window, "x", 0) + internal::number_or(window, "w", 0) / 2;
        double cy = internal::number_or(window, "y", 0) + internal::number_or(window, "h", 0) / 2;
        // A window moves with the first display whose old bounds contain its centre. For example,
        // a display moving from x=1920 to x=-1920 moves a window at x=2000, w=400 (centre 2200) to
        // x=-1840. Windows centred on no display stay put.
        for (std::size_t i = 0; i < before.size(); ++i) {
          if (!contains(before[i], cx, cy)) continue;
          window["x"] = internal::number_or(window, "x", 0) + (after[i].x - before[i].x);
          window["y"] = internal::number_or(window, "y", 0) + (after[i].y - before[i].y);
          break;
        }
      }
    }
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    auto& bounds = (*displays)[i]["bounds"];
    bounds["x"] = after[i].x;
    bounds["y"] = after[i].y;
  }
  doc["display_configuration"]["last_option"] = option_name(option);
  return Error::success;
}

}  // namespace

std::expected<std::vector<DisplayId>, Error> active_displays(std::uint32_t max) {
  if (auto fault = machine::take_fault("cg.active_displays", {{"max", max}})) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    if (kind == "error") return std::unexpected(fault_error(*fault, Error::failure));
    // Removes only the first display with the named id before listing, so the removal is visible
    // in this answer. A failed update is ignored.
    if (kind == "remove_display") {
      auto gone = static_cast<DisplayId>(internal::number_or(*fault, "display", 0));
      auto removed = machine::update([gone](machine::Document& doc) {
        auto& displays = doc["displays"];
        if (!displays.is_array()) return;
        for (std::size_t i = 0; i < displays.size(); ++i) {
          if (displays[i].value("id", json()) == gone) {
            displays.erase(i);
            return;
          }
        }
      });
      (void)removed;
    }
  }
  auto doc = internal::current();
  if (!doc) return std::unexpected(Error::failure);
  std::vector<DisplayId> ids;
  if (const json* displays = member(*doc, "displays"); displays && displays->is_array()) {
    for (const auto& display : *displays) {
      // With max 0 the list is empty; otherwise it stops after max ids in document order.
      if (ids.size() >= max) break;
      ids.push_back(static_cast<DisplayId>(internal::number_or(display, "id", 0)));
    }
  }
  return ids;
}

DisplayId main_display() {
  auto doc = internal::current();
  return doc ? machine::main_display_id(*doc) : 0;
}

Rect display_bounds(DisplayId display) {
  auto [doc, record] = display_for(display, "bounds");
  return record ? machine::display_bounds(*record) : Rect{};
}

std::uint32_t display_vendor_number(DisplayId display) {
  return unsigned_member(display, "vendor", "vendor");
}
std::uint32_t display_model_number(DisplayId display) {
  return unsigned_member(display, "model", "model");
}
std::uint32_t display_serial_number(DisplayId display) {
  return unsigned_member(display, "serial", "serial");
}

bool display_is_builtin(DisplayId display) {
  auto [doc, record] = display_for(display, "builtin");
  return record && is_true(*record, "builtin");
}

Size display_screen_size(DisplayId display) {
  auto [doc, record] = display_for(display, "screen_size");
  const json* mm = record ? member(*record, "physical_mm") : nullptr;
  if (mm == nullptr) return {};
  return {internal::number_or(*mm, "w", 0), internal::number_or(*mm, "h", 0)};
}

std::optional<DisplayMode> copy_display_mode(DisplayId display) {
  if (auto fault = machine::take_fault("cg.copy_display_mode", {{"display", display}})) {
    internal::apply_delay(*fault);
    if (internal::kind_of(*fault) == "error") return std::nullopt;
  }
  auto doc = internal::current();
  // No snapshot, an unknown display, or a missing or non-object "mode" all answer nullopt. A
  // missing "refresh" reads as 0.
  const json* record = doc ? machine::find_display(*doc, display) : nullptr;
  const json* mode = record ? member(*record, "mode") : nullptr;
  if (mode == nullptr || !mode->is_object()) return std::nullopt;
  return DisplayMode{static_cast<std::uint32_t>(internal::number_or(*mode, "width", 0)),
                     static_cast<std::uint32_t>(internal::number_or(*mode, "height", 0)),
                     internal::number_or(*mode, "refresh", 0)};
}

Configuration::Configuration(Configuration&& other) noexcept
    : valid_(std::exchange(other.valid_, false)), origins_(std::move(other.origins_)) {
  // A moved-from map is valid but unspecified, so it is cleared explicitly. Together with valid_
  // being set to false, this leaves the source an empty, closed configuration.
  other.origins_.clear();
}

Configuration& Configuration::operator=(Configuration&& other) noexcept {
  valid_ = std::exchange(other.valid_, false);
  origins_ = std::move(other.origins_);
  other.origins_.clear();
  return *this;
}

std::expected<Configuration, Error> begin_configuration() {
  if (auto fault = machine::take_fault("cg.begin_configuration", json::object())) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    if (kind == "error" || kind == "refuse_write") {
      return std::unexpected(fault_error(*fault, Error::failure));
    }
  }
  // Nothing in the document is read or changed at begin; displays are only checked per origin.
  Configuration config;
  config.valid_ = true;
  return config;
}

Error configure_display_origin(Configuration& config, DisplayId display, std::int32_t x,
                               std::int32_t y) {
  if (!config.valid_) return Error::illegal_argument;
  auto doc = internal::current();
  // Validity and display existence are checked before the fault hook runs, so these cases answer
  // illegal_argument however faults are set.
  if (!doc || machine::find_display(*doc, display) == nullptr) return Error::illegal_argument;
  if (auto fault =
          machine::take_fault("cg.configure_origin", {{"display", display}, {"x", x}, {"y", y}})) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    // A refusal returns before recording, and the configuration stays open for further requests.
    if (kind == "error" || kind == "refuse_write") return fault_error(*fault, Error::failure);
  }
  // Asking again for the same display replaces its earlier origin.
  config.origins_[display] = {x, y};
  return Error::success;
}

Error complete_configuration(Configuration& config, ConfigureOption option) {
  if (!config.valid_) return Error::illegal_argument;
  config.valid_ = false;  // completed, successfully or not
  // The handle is closed and emptied before the fault check, so even a refused completion ends the
  // configuration.
  auto origins = std::exchange(config.origins_, {});
  if (auto fault = machine::take_fault("cg.complete_configuration",
                                       {{"option", static_cast<std::uint32_t>(option)}})) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    if (kind == "error" || kind == "refuse_write") return fault_error(*fault, Error::failure);
  }
  auto result =
      machine::transact([&](machine::Document& doc) { return arrange(doc, origins, option); });
  // An empty transaction result reports failure.
  return result ? *result : Error::failure;
}

Error cancel_configuration(Configuration& config) {
  if (!config.valid_) return Error::illegal_argument;
  if (auto fault = machine::take_fault("cg.cancel_configuration", json::object())) {
    internal::apply_delay(*fault);
    const std::string kind = internal::kind_of(*fault);
    // The fault is checked before closing, so a refused cancel leaves the configuration open with
    // its origins.
    if (kind == "error" || kind == "refuse_write") return fault_error(*fault, Error::failure);
  }
  config.valid_ = false;
  config.origins_.clear();
  auto counted = machine::update([](machine::Document& doc) {
    auto& record = doc["display_configuration"];
    record["cancels"] = static_cast<std::int64_t>(internal::number_or(record, "cancels", 0)) + 1;
  });
  (void)counted;  // the count is for those watching; the cancel itself has happened
  return Error::success;
}

}  // namespace lumivane::mac::cg
