/*
 * Defines the built-in commands and their table. ui_ready reveals the main window if it is still
 * waiting. platform_info reports the store location, the store state and the app version as a JSON
 * record. show_main_window brings the main window forward and asks the interface for a page.
 * builtin_rows exposes the table to the command layer.
 */
#include "src/app/builtins.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/json/record.hpp"
#include "foundation/json/writer.hpp"
#include "foundation/support/utf8.hpp"
#include "src/app/main_window.hpp"
#include "src/commands/bind.hpp"
#include "src/store/store.hpp"

namespace lumivane::app {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

void ui_ready(shell::App& app) {
  // The exchange takes the pending flag, so only the first of this and the start-up watchdog
  // reveals the window.
  if (show_main_pending.exchange(false)) reveal_main_window(app);
}

// What platform_info answers.
struct PlatformInfo {
  bool supported = true;
  std::string os = "macos";
  std::filesystem::path data_path;
  std::optional<std::string> storage_error;
  std::string version;
};

// A path's bytes need not be UTF-8; the interface gets them decoded without failing.
void write_lossy_path(json::Writer& writer, const std::filesystem::path& path) {
  writer.string(lossy_utf8(path.native()));
}

// Maps each field to its JSON key; dataPath goes through write_lossy_path instead of the default
// writer.
constexpr auto json_record(json::Of<PlatformInfo>) {
  return json::record(json::field("supported", &PlatformInfo::supported),
                      json::field("os", &PlatformInfo::os),
                      json::field("dataPath", &PlatformInfo::data_path, &write_lossy_path),
                      json::field("storageError", &PlatformInfo::storage_error),
                      json::field("version", &PlatformInfo::version));
}

PlatformInfo platform_info(shell::App& app) {
  ensure_store_writer();
  PlatformInfo info;
  info.data_path = data_path();
  info.storage_error = storage_error();
  info.version = app.version();
  return info;
}

void show_main_window(shell::App& app, std::optional<std::string> view) {
  for (const auto& label : app.window_labels()) {
    // Destroys every window labelled "tray-" before the main one is shown.
    if (label.starts_with("tray-")) app.destroy_window(label);
  }
  reveal_main_window(app);
  // The page id is sent as a JSON string, and only when a view was given.
  if (view) app.emit(events::open_view, json::string_literal(*view));
}

constexpr std::array builtins{
    Row{"ui_ready", Kind::at_once, bind<&ui_ready>},
    Row{"platform_info", Kind::at_once, bind<&platform_info>},
    Row{"show_main_window", Kind::at_once, bind<&show_main_window, "view">},
};

}  // namespace

std::span<const Row> builtin_rows() { return builtins; }

}  // namespace lumivane::app
