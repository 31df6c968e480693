/*
 * Defines the application's commands: quit_app binds quit_application, and set_autostart changes
 * the login item and then the setting.
 */
#include "src/app/commands.hpp"

#include "src/app/login_item.hpp"
#include "src/app/program_main.hpp"
#include "src/commands/bind.hpp"
#include "src/store/settings_changed.hpp"
#include "src/store/store.hpp"

namespace lumivane::app {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

std::expected<void, std::string> set_autostart(shell::App& app, bool on) {
  // A failed login-item change returns its error before the setting is touched, so the setting
  // keeps matching the file.
  if (auto done = set_login_item(on); !done) return done;
  update_settings([on](Settings& settings) { settings.general.autostart = on; });
  emit_settings_changed(app);
  return {};
}

constexpr Row rows[] = {
    Row{"quit_app", Kind::at_once, bind<&quit_application>},
    Row{"set_autostart", Kind::task, bind<&set_autostart, "on">},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::app
