#include "commands/builtins.hpp"

#include <array>
#include <string>

#include "app/main_window.hpp"
#include "commands/args.hpp"
#include "commands/events.hpp"
#include "json/writer.hpp"
#include "store/store.hpp"
#include "support/utf8.hpp"

namespace lumivane {

void emit_settings_changed(shell::App& app) { app.emit(events::settings_changed, "null"); }

}  // namespace lumivane

namespace lumivane::commands {
namespace {

Outcome ui_ready(const Context& call) {
  if (show_main_pending.exchange(false)) reveal_main_window(call.app);
  return null_answer();
}

Outcome platform_info(const Context& call) {
  ensure_store_writer();
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("supported");
  writer.boolean(true);
  writer.key("os");
  writer.string("macos");
  writer.key("dataPath");
  writer.string(lossy_utf8(data_path().native()));
  writer.key("storageError");
  if (auto error = storage_error()) {
    writer.string(*error);
  } else {
    writer.null();
  }
  writer.key("version");
  writer.string(call.app.version());
  writer.end_object();
  return out;
}

Outcome show_main_window(const Context& call) {
  auto view = optional_text_arg(call, "view");
  if (!view) return std::unexpected(std::move(view.error()));
  for (const auto& label : call.app.window_labels()) {
    if (label.starts_with("tray-")) call.app.destroy_window(label);
  }
  reveal_main_window(call.app);
  if (*view) call.app.emit(events::open_view, json::string_literal(**view));
  return null_answer();
}

constexpr std::array rows{
    Row{"ui_ready", Kind::at_once, &ui_ready},
    Row{"platform_info", Kind::at_once, &platform_info},
    Row{"show_main_window", Kind::at_once, &show_main_window},
};

}  // namespace

std::span<const Row> builtin_rows() { return rows; }

}  // namespace lumivane::commands
