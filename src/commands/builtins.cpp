/*
 * Answers the three commands the command layer handles itself and sends the settings-changed
 * event. ui_ready reveals the main window only if a show was left pending. platform_info gathers
 * the data path, storage error and version into a record written as JSON. show_main_window closes
 * "tray-" windows, reveals the main window and may name a page to open.
 */
#include "commands/builtins.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/main_window.hpp"
#include "commands/args.hpp"
#include "commands/events.hpp"
#include "json/record.hpp"
#include "store/store.hpp"
#include "support/utf8.hpp"

namespace lumivane {

// "null" is the JSON payload text, not an empty string.
void emit_settings_changed(shell::App& app) { app.emit(events::settings_changed, "null"); }

}  // namespace lumivane

namespace lumivane::commands {
namespace {

Outcome ui_ready(const Context& call) {
  // exchange clears the flag in the same step, so repeated or concurrent ui_ready calls reveal the
  // window at most once per pending show.
  if (show_main_pending.exchange(false)) reveal_main_window(call.app);
  return null_answer();
}

// What platform_info answers.
struct PlatformInfo {
  // supported and os keep these defaults; platform_info fills only the other three fields.
  bool supported = true;
  std::string os = "macos";
  std::filesystem::path data_path;
  std::optional<std::string> storage_error;
  std::string version;
};

// A path's bytes need not be UTF-8; the interface gets them decoded without failing.
void write_lossy_path(json::Writer& writer, const std::filesystem::path& path) {
  // Lossy decoding keeps a path with invalid bytes from failing the whole answer.
  writer.string(lossy_utf8(path.native()));
}

// The quoted names are the JSON keys. dataPath goes through write_lossy_path rather than the
// default writer.
constexpr auto json_record(json::Of<PlatformInfo>) {
  return json::record(json::field("supported", &PlatformInfo::supported),
                      json::field("os", &PlatformInfo::os),
                      json::field("dataPath", &PlatformInfo::data_path, &write_lossy_path),
                      json::field("storageError", &PlatformInfo::storage_error),
                      json::field("version", &PlatformInfo::version));
}

Outcome platform_info(const Context& call) {
  ensure_store_writer();
  PlatformInfo info;
  info.data_path = data_path();
  info.storage_error = storage_error();
  info.version = call.app.version();
  return json::to_text(info);
}

Outcome show_main_window(const Context& call) {
  // An absent or null view is none, and a malformed one is answered with the decoding failure.
  auto view = optional_text_arg(call, "view");
  if (!view) return std::unexpected(std::move(view.error()));
  for (const auto& label : call.app.window_labels()) {
    // Every window whose label starts with "tray-" is destroyed before the main window is
    // revealed.
    if (label.starts_with("tray-")) call.app.destroy_window(label);
  }
  reveal_main_window(call.app);
  // The page id is sent as a quoted JSON string.
  if (*view) call.app.emit(events::open_view, json::string_literal(**view));
  return null_answer();
}

// All three rows are at-once, so dispatch runs them on the calling thread before it returns.
constexpr std::array rows{
    Row{"ui_ready", Kind::at_once, &ui_ready},
    Row{"platform_info", Kind::at_once, &platform_info},
    Row{"show_main_window", Kind::at_once, &show_main_window},
};

}  // namespace

std::span<const Row> builtin_rows() { return rows; }

}  // namespace lumivane::commands
