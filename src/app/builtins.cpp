#include "app/builtins.hpp"

#include <array>
#include <string>

#include "app/main_window.hpp"
#include "commands/bind.hpp"
#include "json/writer.hpp"
#include "runtime/events.hpp"
#include "store/store.hpp"
#include "support/utf8.hpp"

namespace lumivane::app {
namespace {

using commands::bind;
using commands::Kind;
using commands::Outcome;
using commands::Row;

void ui_ready(shell::App& app) {
  if (show_main_pending.exchange(false)) reveal_main_window(app);
}

Outcome platform_info(shell::App& app) {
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
  writer.string(app.version());
  writer.end_object();
  return out;
}

void show_main_window(shell::App& app, std::optional<std::string> view) {
  for (const auto& label : app.window_labels()) {
    if (label.starts_with("tray-")) app.destroy_window(label);
  }
  reveal_main_window(app);
  if (view) app.emit(events::open_view, json::string_literal(*view));
}

constexpr std::array rows{
    Row{"ui_ready", Kind::at_once, bind<&ui_ready>},
    Row{"platform_info", Kind::at_once, bind<&platform_info>},
    Row{"show_main_window", Kind::at_once, bind<&show_main_window, "view">},
};

}  // namespace

std::span<const Row> builtin_rows() { return rows; }

}  // namespace lumivane::app
