#include "app/command_rows.hpp"
#include "app/login_item.hpp"
#include "app/program_main.hpp"
#include "commands/args.hpp"
#include "commands/builtins.hpp"
#include "store/store.hpp"

namespace lumivane::app {
namespace {

using commands::Context;
using commands::Kind;
using commands::Outcome;
using commands::Row;

Outcome quit_app(const Context& call) {
  quit_application(call.app);
  return commands::null_answer();
}

Outcome set_autostart(const Context& call) {
  auto on = commands::bool_arg(call, "on");
  if (!on) return std::unexpected(std::move(on.error()));
  if (auto done = set_login_item(*on); !done) return std::unexpected(std::move(done.error()));
  update_settings([on = *on](Settings& settings) { settings.general.autostart = on; });
  emit_settings_changed(call.app);
  return commands::null_answer();
}

constexpr Row rows[] = {
    Row{"quit_app", Kind::at_once, &quit_app},
    Row{"set_autostart", Kind::task, &set_autostart},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::app
