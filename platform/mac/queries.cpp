// Reading the document: records by id, display geometry, work areas, new pids.
#include <algorithm>
#include <iostream>
#include <utility>

#include "platform/mac/internal.hpp"
#include "platform/mac/machine.hpp"
#include "platform/mac/machine_internal.hpp"

namespace lumivane::mac::machine {

namespace {

using detail::integer_member;
using internal::is_true;
using internal::number_or;
using nlohmann::json;

// A view into the stored string, valid only while that member is unchanged; a missing or
// non-string member gives `fallback`.
std::string_view text_or(const json& object, const char* key, std::string_view fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                               : fallback;
}

}  // namespace

// A display without "id" compares as null and never matches; a missing or non-array "displays"
// gives nullptr.
const Document* find_display(const Document& doc, std::uint32_t display_id) {
  auto it = doc.find("displays");
  if (it == doc.end() || !it->is_array()) return nullptr;
  for (const auto& display : *it) {
    if (display.is_object() && display.value("id", json()) == display_id) return &display;
  }
  return nullptr;
}

// Runs the const search and returns a mutable pointer into the caller's non-const `doc`.
Document* find_display(Document& doc, std::uint32_t display_id) {
  return const_cast<Document*>(find_display(std::as_const(doc), display_id));
}

const Document* find_application(const Document& doc, std::int64_t pid) {
  auto it = doc.find("applications");
  if (it == doc.end() || !it->is_array()) return nullptr;
  for (const auto& app : *it) {
    if (app.is_object() && app.value("pid", json()) == pid) return &app;
  }
  return nullptr;
}

Document* find_application(Document& doc, std::int64_t pid) {
  return const_cast<Document*>(find_application(std::as_const(doc), pid));
}

// Searches a single application's "windows", so `app` is a record from find_application, not the
// whole document.
const Document* find_window(const Document& app, std::int64_t window_id) {
  auto it = app.find("windows");
  if (it == app.end() || !it->is_array()) return nullptr;
  for (const auto& window : *it) {
    if (window.is_object() && window.value("id", json()) == window_id) return &window;
  }
  return nullptr;
}

Document* find_window(Document& app, std::int64_t window_id) {
  return const_cast<Document*>(find_window(std::as_const(app), window_id));
}

// Missing "bounds" gives a default Rect; each absent or non-numeric coordinate reads as 0.
Rect display_bounds(const Document& display) {
  auto it = display.find("bounds");
  if (it == display.end() || !it->is_object()) return {};
  auto number = [&](const char* key) {
    auto member = it->find(key);
    return member != it->end() && member->is_number() ? member->get<double>() : 0.0;
  };
  return {number("x"), number("y"), number("w"), number("h")};
}

// The first display whose bounds start at 0,0 is taken; failing that, the first listed one, and
// with no displays, 0.
std::uint32_t main_display_id(const Document& doc) {
  auto it = doc.find("displays");
  if (it == doc.end() || !it->is_array() || it->empty()) return 0;
  for (const auto& display : *it) {
    Rect b = display_bounds(display);
    if (b.x == 0 && b.y == 0) return static_cast<std::uint32_t>(number_or(display, "id", 0));
  }
  return static_cast<std::uint32_t>(number_or(it->front(), "id", 0));
}

// Example: bounds 0,0,1440x900 with menu_bar 25 and a bottom Dock of tilesize 48 give
// 0,25,1440x805, since the Dock takes 48+22=70.
Rect work_area(const Document& doc, const Document& display) {
  Rect area = display_bounds(display);
  const json empty = json::object();
  // Missing preference domains become an empty object, so each lookup below falls back to its
  // default.
  const auto& prefs = doc.contains("preferences") ? doc["preferences"] : empty;
  const auto& global = prefs.contains("NSGlobalDomain") ? prefs["NSGlobalDomain"] : empty;
  const auto& dock = prefs.contains("com.apple.dock") ? prefs["com.apple.dock"] : empty;

  double menu = is_true(global, "_HIHideMenuBar") ? 0.0 : number_or(display, "menu_bar", 0);
  area.y += menu;
  area.h -= menu;

  std::uint32_t dock_display = main_display_id(doc);
  if (auto it = doc.find("dock_display"); it != doc.end() && it->is_number_unsigned()) {
    dock_display = it->get<std::uint32_t>();
  }
  if (number_or(display, "id", -1) != dock_display) return area;

  double thickness = 4;  // an autohidden Dock still keeps its trigger edge
  if (!is_true(dock, "autohide")) {
    // A tile size of 200 is clamped to 128, giving a thickness of 150.
    thickness = std::clamp(number_or(dock, "tilesize", 48), 16.0, 128.0) + 22;
  }
  // Any orientation other than left or right, including none, counts as bottom.
  std::string_view side = text_or(dock, "orientation", "bottom");
  if (side == "left") {
    area.x += thickness;
    area.w -= thickness;
  } else if (side == "right") {
    area.w -= thickness;
  } else {
    area.h -= thickness;
  }
  return area;
}

// A document without a number in "next_pid" yields 2000 and stores 2001; the change lasts only if
// `doc` is written back.
std::int64_t allocate_pid(Document& doc) {
  std::int64_t pid = integer_member(doc, "next_pid", 2000);
  doc["next_pid"] = pid + 1;
  return pid;
}

}  // namespace lumivane::mac::machine

namespace lumivane::mac::internal {

// On failure the error goes to stderr and callers receive nullptr.
std::shared_ptr<const machine::Document> current() {
  auto doc = machine::snapshot();
  if (doc) return *doc;
  std::cerr << "emulated Mac: " << doc.error() << "\n";
  return nullptr;
}

}  // namespace lumivane::mac::internal
