#include "src/app/compose.hpp"

#include <array>

#include "src/app/builtins.hpp"
#include "src/app/commands.hpp"
#include "src/app/login_item.hpp"
#include "src/app/tray.hpp"
#include "src/commands/stubs/stubs.hpp"
#include "src/mac/displays/commands.hpp"
#include "src/mac/system/appearance.hpp"
#include "src/mac/system/keep_awake.hpp"
#include "src/mac/system/power_commands.hpp"
#include "src/mac/system/scenarios.hpp"
#include "src/mac/system/sound_commands.hpp"
#include "src/mac/system/wallpapers.hpp"
#include "src/mac/wm/commands.hpp"
#include "src/mac/wm/shortcuts.hpp"
#include "src/store/commands.hpp"
#include "src/store/settings_commands.hpp"
#include "src/store/store.hpp"
#include "src/update/feedback.hpp"
#include "src/update/update_commands.hpp"

namespace lumivane::app {
namespace {

// One source per line (clang-format would pack them in columns), so additions merge apart.
// clang-format off
constexpr commands::RowSource sources[] = {
    &builtin_rows,
    &store::command_rows,
    &command_rows,
    &wm::command_rows,
    &displays::command_rows,
    &system::power_rows,
    &system::sound_rows,
    &system::appearance_rows,
    &system::wallpaper_rows,
    &system::scenario_rows,
    &update::command_rows,
    &update::feedback_rows,  // reviews and ideas
    &commands::windows_edition_rows,
};
// clang-format on

void after_settings_applied(shell::App& app) {
  register_shortcuts(app);
  refresh_tray(app);
}

}  // namespace

std::span<const commands::RowSource> command_sources() { return sources; }

void compose_application() {
  commands::install_command_table(sources);
  install_settings_effects({
      .keep_awake = &system::keep_awake,
      .login_item = &set_login_item,
      .after_apply = &after_settings_applied,
  });
}

void finish_application() {
  system::keep_awake(false);
  ensure_store_writer();
  save_settings_file();
}

}  // namespace lumivane::app
