#include "src/app/compose.hpp"

#include <array>

#include "src/app/builtins.hpp"
#include "src/app/commands.hpp"
#include "src/app/login_item.hpp"
#include "src/app/tray.hpp"
#include "src/commands/stubs/stubs.hpp"
#include "src/commands/table.hpp"
#include "src/mac/desktop/commands.hpp"
#include "src/mac/displays/commands.hpp"
#include "src/mac/power/commands.hpp"
#include "src/mac/power/keep_awake.hpp"
#include "src/mac/scenarios/commands.hpp"
#include "src/mac/sound/commands.hpp"
#include "src/mac/wm/commands.hpp"
#include "src/mac/wm/shortcuts.hpp"
#include "src/store/commands.hpp"
#include "src/store/settings_commands.hpp"
#include "src/store/store.hpp"
#include "src/update/commands.hpp"

namespace lumivane::app {
namespace {

// Every feature's rows, listed by hand: a feature's first commands add one line here. One source
// per line (clang-format would pack them in columns), so additions merge apart.
// clang-format off
constexpr commands::RowSource sources[] = {
    &builtin_rows,
    &store::command_rows,
    &command_rows,
    &wm::command_rows,
    &displays::command_rows,
    &power::command_rows,
    &sound::command_rows,
    &desktop::command_rows,
    &scenarios::command_rows,
    &update::command_rows,
    &commands::other_edition_rows,
};
// clang-format on

void after_settings_applied(shell::App& app) {
  register_shortcuts(app);
  refresh_tray(app);
}

}  // namespace

void compose_application() {
  commands::install_command_table(sources);
  install_settings_effects({
      .keep_awake = &power::keep_awake,
      .login_item = &set_login_item,
      .after_apply = &after_settings_applied,
  });
}

void finish_application() {
  power::keep_awake(false);
  ensure_store_writer();
  save_settings_file();
}

}  // namespace lumivane::app
