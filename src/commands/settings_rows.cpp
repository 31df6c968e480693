/*
 * Adapts the store's settings functions into command rows. Each body decodes its arguments,
 * returns a decoding failure unchanged, and passes the app along where the store needs it. Four
 * rows run at once on the calling thread; reset runs as a task.
 */
#include <array>

#include "commands/args.hpp"
#include "commands/builtins.hpp"
#include "store/settings_commands.hpp"

namespace lumivane::commands {
namespace {

Outcome get_settings_row(const Context&) { return get_settings(); }

Outcome save_settings_row(const Context& call) {
  // A decoding failure returns before the store is touched.
  auto settings = settings_arg(call, "settings");
  if (!settings) return std::unexpected(std::move(settings.error()));
  return save_settings(call.app, std::move(*settings));
}

Outcome export_settings_row(const Context& call) {
  auto path = text_arg(call, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  return export_settings(*path);
}

Outcome import_settings_row(const Context& call) {
  auto path = text_arg(call, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  return import_settings(call.app, *path);
}

Outcome reset_settings_row(const Context& call) { return reset_settings(call.app); }

// reset_settings is the only task row here: dispatch hands it to runtime::spawn_task, and it is
// failed with the not-started text when no thread takes it.
constexpr std::array rows{
    Row{"get_settings", Kind::at_once, &get_settings_row},
    Row{"save_settings", Kind::at_once, &save_settings_row},
    Row{"export_settings", Kind::at_once, &export_settings_row},
    Row{"import_settings", Kind::at_once, &import_settings_row},
    Row{"reset_settings", Kind::task, &reset_settings_row},
};

}  // namespace

std::span<const Row> settings_rows() { return rows; }

}  // namespace lumivane::commands
