/*
 * Runs the application's setup once the event loop is ready, and handles window events. app_setup
 * prepares a private web-data folder, builds the main window and the tray, and starts the
 * background threads. It then either leaves the main window hidden or marks it pending, for
 * ui_ready or, after 8 s, the watchdog to reveal, whichever takes the flag first. on_window_event
 * destroys auxiliary windows shortly after they lose focus, and hides "main" on close while
 * close-to-tray is set.
 */
#include "src/app/setup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "foundation/runtime/main_thread.hpp"
#include "foundation/support/home.hpp"
#include "foundation/support/threads.hpp"
#include "src/app/app_context.hpp"
#include "src/app/background_loop.hpp"
#include "src/app/main_window.hpp"
#include "src/app/program_main.hpp"
#include "src/app/tray.hpp"
#include "src/app/tray_menu.hpp"
#include "src/mac/power/keep_awake.hpp"
#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/shortcuts.hpp"
#include "src/store/store.hpp"

namespace lumivane {
namespace {

std::filesystem::path environment_path(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path web_data_parent() {
  // Relative values are skipped; e.g. with XDG_RUNTIME_DIR unset, XDG_CACHE_HOME set to "cache"
  // and home at /home/u, the result is /home/u/.cache. TMPDIR only needs to be non-empty.
  if (auto runtime = environment_path("XDG_RUNTIME_DIR"); runtime.is_absolute()) return runtime;
  if (auto cache = environment_path("XDG_CACHE_HOME"); cache.is_absolute()) return cache;
  if (auto home = home_folder(); home.is_absolute()) return home / ".cache";
  if (auto temporary = environment_path("TMPDIR"); !temporary.empty()) return temporary;
  return "/tmp";
}

std::filesystem::path prepare_web_data_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);  // a link is removed itself, never followed
  std::filesystem::create_directories(folder.parent_path(), ignored);
  ::mkdir(folder.c_str(), 0700);
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    std::fprintf(stderr, "lumivane: %s is not a private folder; web data stays in memory\n",
                 folder.c_str());
    return {};
  }
  return folder;
}

bool starts_hidden(const std::vector<std::string>& args, bool start_minimized) {
  for (const std::string& arg : args) {
    if (arg == "--minimized") return true;
  }
  return start_minimized;
}

void reveal_if_pending(shell::App& app) {
  if (show_main_pending.exchange(false)) reveal_main_window(app);
}

void startup_show_watchdog(shell::App& app) {
  std::this_thread::sleep_for(std::chrono::seconds(8));  // resumes after signals
  reveal_if_pending(app);
}

bool is_auxiliary_label(std::string_view label) {
  return label.starts_with("snap-") || label.starts_with("tray-") || label.starts_with("start-");
}

void on_window_event(shell::App& app, shell::WindowEvent& event) {
  if (is_auxiliary_label(event.label)) {
    if (event.kind == shell::WindowEvent::Kind::focus_changed && !event.focused) {
      // The label is copied into the thread, since the thread runs after this handler has
      // returned.
      spawn_detached("auxiliary window close",
                     [&app, label = event.label]() mutable { close_popup_later(app, label); });
    }
    return;
  }
  if (event.label == "main" && event.kind == shell::WindowEvent::Kind::close_requested &&
      settings_snapshot().general.close_to_tray) {
    // Cancelling the close keeps the window alive so it can be revealed again.
    event.prevent_close = true;
    app.hide_window("main");
  }
}

void close_popup_later(shell::App& app, std::string label) {
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  app.destroy_window(label);
}

std::expected<void, std::string> app_setup(shell::App& app) {
  // Set first, so the exit work runs for any exit after setup began.
  setup_started.exchange(true);

  const std::filesystem::path folder = web_data_parent() / "Lumivane-WebView";
  const std::filesystem::path data_directory = prepare_web_data_folder(folder);

  const AppContext& context = app_context();
  // Without a main-window entry the process ends with status 101, as a failed build in run does.
  if (!context.main_window) {
    std::fputs(
        "lumivane: the application configuration has no entry for the main window "
        "\"main\"\n",
        stderr);
    std::fflush(nullptr);
    std::_Exit(101);
  }
  shell::WindowConfig window = *context.main_window;  // hidden, as the entry says
  window.data_directory = data_directory;
  window.title_bar_transparent = true;
  window.title_hidden = true;
  window.full_size_content = true;
  window.decorations = true;
  // A failed window build ends setup with its error, and the tray is then never built.
  if (auto built = app.build_window(window); !built) return built;

  // Before the icon: the tray embeds it without a turn of our main loop, so once it shows, a
  // press of a shortcut must already reach us.
  register_shortcuts(app);

  shell::TrayConfig tray;
  tray.id = "main";
  tray.tooltip = "Lumivane";
  tray.icon = context.default_icon;
  tray.menu = build_tray_menu(app);
  // A left click does not open the menu; menu items reach on_tray_menu_event and icon events reach
  // on_tray_icon_event.
  tray.menu_on_left_click = false;
  tray.on_menu = &on_tray_menu_event;
  tray.on_icon = &on_tray_icon_event;
  if (auto built = app.build_tray(std::move(tray)); !built) return built;

  store_main_app_handle(app);
  spawn_detached("frontmost tracker", [] { wm::frontmost_tracker(); });
  if (settings_snapshot().power.keep_awake) power::keep_awake(true);
  spawn_detached("periodic loop", [&app] { background_loop(app); });
  spawn_detached("icon blink", [&app] { tray_blink_loop(app); });

  // Starting hidden returns without setting the flag, so neither ui_ready nor the watchdog shows
  // the window.
  if (starts_hidden(program_arguments(), settings_snapshot().general.start_minimized)) return {};
  show_main_pending.exchange(true);
  spawn_detached("start-up watchdog", [&app] { startup_show_watchdog(app); });
  return {};
}

}  // namespace lumivane
