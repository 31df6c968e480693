// Start-up and window events: the entry, setup on the fake shell, the main window's first
// showing, close-to-tray, auxiliary windows, quitting and the exit work.
#include "src/app/setup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "foundation/runtime/main_thread.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/app/main_window.hpp"
#include "src/app/program_main.hpp"
#include "src/commands/dispatch.hpp"
#include "src/store/store.hpp"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A window config with the given label that starts invisible.
shell::WindowConfig hidden(std::string label) {
  shell::WindowConfig config;
  config.label = std::move(label);
  config.visible = false;
  return config;
}

// "--lumivane-cleanup" as the first argument makes program_main return 0 before it checks for
// another instance or builds the shell. The argument after it is not looked at.
TEST(ProgramEntry, CleanupArgumentEndsAtOnce) {
  int probes = 0, builds = 0;
  const ShellBackend backend{
      .another_instance_running = [&] { return ++probes, true; },
      .build = [&](shell::Hooks, std::vector<std::string>)
          -> std::expected<shell::App*, std::string> { return ++builds, nullptr; },
      .run = [](shell::App&) {},
  };
  // Mutable arrays, because argv needs char* rather than string literals.
  char program[] = "/opt/lumivane", cleanup[] = "--lumivane-cleanup", other[] = "--minimized";
  char* argv[] = {program, cleanup, other, nullptr};
  EXPECT_EQ(program_main(3, argv, backend), 0);
  EXPECT_EQ(probes + builds, 0);  // nothing starts, no store, no shell
}

TEST(ProgramEntryDeathTest, OtherwiseRunsAndStopsWhenTheShellCannotBuild) {
  // The threadsafe style re-runs the test binary for the child, which is needed once the process
  // has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A wrong-case cleanup flag, like any other second argument, takes the normal start-up path.
  for (const char* second : {"--Lumivane-cleanup", "x"}) {
    const ShellBackend backend{
        .another_instance_running = [] { return false; },
        .build = [](shell::Hooks hooks,
                    std::vector<std::string> args) -> std::expected<shell::App*, std::string> {
          // build checks that every hook is filled and that exactly two arguments arrive.
          // Otherwise it returns another message, which would fail EXPECT_EXIT's pattern.
          if (!hooks.setup || !hooks.invoke || !hooks.on_second_instance || !hooks.on_shortcut ||
              !hooks.on_window_event || !hooks.on_run_event || args.size() != 2) {
            return std::unexpected("hooks missing");
          }
          return std::unexpected("pas d’écran");
        },
        .run = [](shell::App&) {},
    };
    char program[] = "/opt/lumivane";
    std::string arg = second;
    char* argv[] = {program, arg.data(), nullptr};
    // A build error ends the process with status 101 and the message on stderr.
    EXPECT_EXIT(program_main(2, argv, backend), ::testing::ExitedWithCode(101),
                "erreur au lancement de Lumivane: pas d’écran");
  }
}

// starts_hidden is true when start_minimized is stored, or when any argument, argv[0] included,
// equals "--minimized" exactly. Letter case and a trailing space matter, and "--autostart" alone
// does not hide the window.
TEST(Setup, StartsHiddenOnlyWhenAsked) {
  struct Case {
    std::vector<std::string> args;
    bool start_minimized;
    bool hidden;
  };
  const Case cases[] = {
      {{"/opt/lumivane"}, false, false},
      {{"/opt/lumivane", "--minimized"}, false, true},
      {{"/opt/lumivane", "--autostart", "--minimized"}, false, true},
      {{"--minimized"}, false, true},  // the program path counts too
      {{"/opt/lumivane", "--autostart"}, false, false},
      {{"/opt/lumivane", "--Minimized"}, false, false},
      {{"/opt/lumivane", "--minimized "}, false, false},
      {{"/opt/lumivane"}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starts_hidden(c.args, c.start_minimized), c.hidden) << c.args.back();
  }
}

// web_data_parent takes XDG_RUNTIME_DIR when it is non-empty, else XDG_CACHE_HOME when it is
// absolute, else HOME/.cache. In these rows TMPDIR is never chosen.
TEST(Setup, WebDataParentOrder) {
  const std::string home = std::getenv("HOME");
  struct Case {
    const char* runtime;
    const char* cache;
    const char* home;
    const char* tmpdir;
    fs::path parent;
  };
  const Case cases[] = {
      {"/run/user/7", "/c", "/h", "/t", "/run/user/7"},
      {"", "/c", "/h", "/t", "/c"},
      {nullptr, nullptr, "/h", "/t", "/h/.cache"},
      {nullptr, "relative", "/h", "/t", "/h/.cache"},
  };
  for (const Case& c : cases) {
    const auto put = [](const char* name, const char* value) {
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    };
    put("XDG_RUNTIME_DIR", c.runtime);
    put("XDG_CACHE_HOME", c.cache);
    put("HOME", c.home);
    put("TMPDIR", c.tmpdir);
    EXPECT_EQ(web_data_parent(), c.parent);
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("TMPDIR");
  ::setenv("HOME", home.c_str(), 1);
}

// prepare_web_data_folder empties an existing folder, sets its mode to 0700 and returns the path.
TEST(Setup, WebDataFolderIsFreshAndPrivate) {
  const fs::path root = fs::path(std::getenv("HOME")) / "webdata";
  const fs::path folder = root / "Lumivane-WebView";
  fs::create_directories(folder / "old");
  std::ofstream(folder / "old" / "cookie") << "stale";
  EXPECT_EQ(prepare_web_data_folder(folder), folder);
  EXPECT_TRUE(fs::is_empty(folder));
  struct stat status {};
  // lstat rather than stat, so that a link would be reported as itself.
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // A link in its place is removed, not followed: its target survives.
  const fs::path target = root / "elsewhere";
  fs::create_directories(target);
  std::ofstream(target / "keep") << "mine";
  fs::remove_all(folder);
  // The folder is replaced by a symlink to a directory that holds a file.
  fs::create_directory_symlink(target, folder);
  EXPECT_EQ(prepare_web_data_folder(folder), folder);
  EXPECT_FALSE(fs::is_symlink(folder));
  EXPECT_TRUE(fs::exists(target / "keep"));

  // A folder that cannot be made private gives the memory-only store.
  const fs::path blocked = root / "file";
  std::ofstream(blocked) << "x";
  // The parent is a regular file, so the folder cannot be created and the empty path comes back.
  EXPECT_EQ(prepare_web_data_folder(blocked / "Lumivane-WebView"), fs::path());
}

// Closing "main" hides it and prevents the close only when close_to_tray is set. A window whose
// label starts with "snap-", "tray-" or "start-" is destroyed when it loses focus, even with
// nothing after the dash. Gaining focus, a close request, a label without the dash, "ident-" or
// "Main" does nothing.
TEST(WindowEvents, Table) {
  using Kind = shell::WindowEvent::Kind;
  struct Case {
    const char* label;
    Kind kind;
    bool focused;
    bool close_to_tray;
    bool prevented;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"main", Kind::close_requested, false, true, true, {"hide main"}},
      {"main", Kind::close_requested, false, false, false, {}},
      {"main", Kind::focus_changed, false, true, false, {}},
      {"snap-1", Kind::focus_changed, false, true, false, {"destroy snap-1"}},
      {"tray-menu", Kind::focus_changed, false, true, false, {"destroy tray-menu"}},
      {"start-", Kind::focus_changed, false, true, false, {"destroy start-"}},
      {"snap-", Kind::focus_changed, false, true, false, {"destroy snap-"}},
      {"snap-1", Kind::focus_changed, true, true, false, {}},
      {"snap-1", Kind::close_requested, false, true, false, {}},
      {"snap", Kind::focus_changed, false, true, false, {}},
      {"start", Kind::focus_changed, false, true, false, {}},
      {"ident-1", Kind::focus_changed, false, true, false, {}},
      {"ident-1", Kind::close_requested, false, true, false, {}},
      {"Main", Kind::close_requested, false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.kind == Kind::close_requested ? " close" : " focus"));
    // Settings are written before each new FakeApp, so the handler reads this row's close_to_tray.
    update_settings([&](Settings& s) { s.general.close_to_tray = c.close_to_tray; });
    shell::FakeApp app;
    ASSERT_TRUE(app.build_window(hidden(c.label)));
    app.clear_records();
    shell::WindowEvent event{c.kind, c.label, c.focused, false};
    on_window_event(app, event);
    EXPECT_EQ(event.prevent_close, c.prevented);
    if (!c.requests.empty() && c.requests[0].starts_with("destroy")) {
      // 120 ms later, from a thread of its own.
      const auto started = std::chrono::steady_clock::now();
      // The loop is served until a request appears. The 100 ms bound leaves slack below the 120 ms
      // delay.
      app.serve_until([&] { return !app.requests().empty(); });
      EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    } else {
      // Nothing is delayed here: the queued work is served, then the requests are compared.
      app.serve_pending();
    }
    EXPECT_EQ(app.requests(), c.requests);
  }
}

// reveal_if_pending reveals and clears the flag, so a second call does nothing. on_second_instance
// reveals whatever the flag says, even when --minimized is passed.
TEST(MainWindowReveal, FirstOfReadyAndWatchdogOnly) {
  shell::FakeApp app;
  ASSERT_TRUE(app.build_window(hidden("main")));
  app.clear_records();
  show_main_pending = true;
  reveal_if_pending(app);  // the watchdog
  EXPECT_EQ(app.requests(),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  app.clear_records();
  reveal_if_pending(app);  // the later one finds nothing left
  EXPECT_TRUE(app.requests().empty());
  on_second_instance(app, {"/opt/lumivane", "--minimized"}, "/");  // reveals all the same
  EXPECT_EQ(app.requests(),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

TEST(QuitDeathTest, UndeliverableQuitStillWritesPendingSettings) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A settings folder of its own, where only the child opens a store: one process writes a
  // folder, and this one may hold the program's folder from an earlier test.
  const std::string saved_home = std::getenv("HOME");
  // The child's home is a subfolder. default_data_path is read after HOME changes, so it names the
  // file the child writes.
  const fs::path home = fs::path(saved_home) / "quit";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  const fs::path data = default_data_path();
  EXPECT_EXIT(
      {
        setup_started = true;
        update_settings([](Settings& s) { s.general.theme = "dark"; });
        shell::FakeApp app;
        app.set_exit_deliverable(false);
        quit_application(app);
      },
      ::testing::ExitedWithCode(0), "");
  ::setenv("HOME", saved_home.c_str(), 1);
  // Read in the parent after the child exited with 0: the theme change was written even though the
  // exit request could not be delivered.
  std::ifstream in(data, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(written.find("\"theme\":\"dark\""), std::string::npos);
}

// The whole setup on the fake shell, once: it fills the process-wide handle.
TEST(Setup, BuildsHiddenWindowIconAndShortcuts) {
  // Only the program path is set and start_minimized is false, yet the main window below stays
  // hidden: it waits for ui_ready or the watchdog.
  set_program_arguments({"/opt/lumivane"});
  update_settings([](Settings& s) {
    s.general.start_minimized = false;
    s.power.keep_awake = false;
  });
  // A window that cannot be built fails setup before anything else exists.
  shell::FakeApp refusing;
  // A refused window build fails setup with no tray and leaves main_app_handle null.
  refusing.refuse_window_builds(true);
  EXPECT_FALSE(app_setup(refusing));
  EXPECT_FALSE(refusing.tray("main"));
  EXPECT_EQ(main_app_handle(), nullptr);

  auto* app = new shell::FakeApp;  // the background threads keep it: never destroyed
  ASSERT_TRUE(app_setup(*app));
  EXPECT_TRUE(setup_started);
  EXPECT_EQ(main_app_handle(), app);

  const auto main = app->window("main");
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->visible);
  EXPECT_TRUE(main->config.title_bar_transparent && main->config.title_hidden &&
              main->config.full_size_content && main->config.decorations);
  // This matches HOME/.cache, the path web_data_parent picks when the XDG variables are unset, as
  // the earlier test leaves them.
  EXPECT_EQ(main->config.data_directory,
            fs::path(std::getenv("HOME")) / ".cache" / "Lumivane-WebView");
  EXPECT_TRUE(fs::is_directory(main->config.data_directory));

  const auto tray = app->tray("main");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->config.tooltip, "Lumivane");
  EXPECT_FALSE(tray->config.menu_on_left_click);
  EXPECT_EQ(tray->config.menu.size(), 17u);
  EXPECT_TRUE(tray->config.icon);
  EXPECT_FALSE(app->shortcuts().empty());
  // The tray shows the icon on its own: by then a press must reach a grabbed shortcut.
  EXPECT_EQ(tray->shortcuts_before, app->shortcuts().size());

  // Waiting to be shown: ui_ready or the watchdog reveals it, whichever comes first.
  EXPECT_TRUE(show_main_pending);
  // A left-button release on the tray icon reveals the main window once the posted work is served.
  // menu_on_left_click is false, so this click does not open the menu.
  app->click_tray({shell::TrayIconEvent::Kind::click, shell::TrayIconEvent::Button::left,
                   shell::TrayIconEvent::State::up, "main"});
  app->serve_pending();
  EXPECT_TRUE(app->window("main")->visible);
}

}  // namespace
}  // namespace lumivane

namespace lumivane {
namespace {

// quit_app replies true with "null" within the invoke call itself, since the answer is checked
// without serving the loop. It leaves exit status 0 on the app.
TEST(QuitApp, AnswersNullAndAsksTheLoopToExit) {
  shell::Hooks hooks;
  hooks.invoke = [](shell::Call& call) { return commands::invoke_handler(call); };
  shell::FakeApp app(std::move(hooks));
  std::optional<std::pair<bool, std::string>> answer;
  app.invoke(shell::Call{
      "quit_app", nlohmann::json::object(), "main", &app,
      shell::Reply([&](bool ok, std::string text) { answer.emplace(ok, std::move(text)); })});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::make_pair(true, std::string("null")));
  EXPECT_EQ(app.exit_status(), 0);
}

}  // namespace
}  // namespace lumivane
