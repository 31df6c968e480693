// A small program on the GTK shell for the end-to-end tests: one window on the test page, with
// test commands, and optionally shortcuts and the menu-bar icon. It reports on standard output.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.hpp"
#include "foundation/json/writer.hpp"
#include "platform/shell/gtk/gtk_app.hpp"

namespace {

using namespace lumivane;

// Each report line is flushed at once, so a test reading this process's output through a pipe sees
// it without waiting for the buffer to fill.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// An absent or non-string member yields an empty string, so callers can concatenate the result
// without checking it.
std::string text_member(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Answers the test page's commands and returns true when it handled the name, false for any other
// name.
bool invoke(shell::Call& call) {
  if (call.name == "echo") {
    call.reply.succeed(json::to_text(call.args));
  } else if (call.name == "worker") {
    // The reply is moved into a detached thread that answers 50 ms later, after invoke has
    // returned, so call.reply must not be used after this point; a missing "n" gives 0.
    std::thread([reply = std::move(call.reply), n = call.args.value("n", 0)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reply.succeed(std::to_string(n));
    }).detach();
  } else if (call.name == "fail") {
    // The failure text carries non-ASCII characters, so error messages are exercised with accented
    // text.
    call.reply.fail("Échec voulu");
  } else if (call.name == "emit") {
    // A missing payload is sent as JSON null.
    call.app->emit(text_member(call.args, "event"),
                   json::to_text(call.args.value("payload", nlohmann::json())));
    call.reply.succeed("null");
  } else if (call.name == "report") {
    const bool ok = call.args.value("ok", false);
    // Prints, for example, "check main load ok", or "check main load FAIL " followed by the detail
    // when ok is false or absent.
    say("check " + call.window + " " + text_member(call.args, "name") + (ok ? " ok" : " FAIL ") +
        (ok ? "" : text_member(call.args, "detail")));
    call.reply.succeed("null");
  } else if (call.name == "ready") {
    say("page-ready");
    call.reply.succeed("null");
  } else if (call.name == "bench") {
    const auto value = call.args.find("value");
    say("bench " + text_member(call.args, "name") + " " +
        (value != call.args.end() ? json::to_text(*value) : std::string("null")));
    call.reply.succeed("null");
  } else if (call.name == "done") {
    say("done " + call.window);
    call.reply.succeed("null");
  } else if (call.name == "quit") {
    // The call is answered before the exit is requested.
    call.reply.succeed("null");
    call.app->request_exit(0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// --page, --shortcut and --window consume the following argument and --tray stands alone; repeated
// --page keeps the last value, and a value flag given as the final argument is ignored.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  std::vector<std::string> shortcuts;
  std::vector<std::string> extra_windows;
  bool tray = false;
  std::string page = "index.html";
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--page" && i + 1 < args.size()) page = args[++i];
    if (args[i] == "--shortcut" && i + 1 < args.size()) shortcuts.push_back(args[++i]);
    if (args[i] == "--tray") tray = true;
    if (args[i] == "--window" && i + 1 < args.size()) extra_windows.push_back(args[++i]);
  }

  shell::Hooks hooks;
  hooks.invoke = invoke;
  hooks.on_second_instance = [](shell::App&, const std::vector<std::string>& second,
                                const std::string&) {
    std::string line = "second-instance";
    // The second launch's arguments are printed on one line after "second-instance".
    for (const std::string& arg : second) line += " " + arg;
    say(line);
  };
  hooks.on_shortcut = [](shell::App&, const shell::ShortcutEvent& event) {
    say("shortcut-event " + std::to_string(event.id) +
        (event.state == shell::ShortcutEvent::State::pressed ? " pressed" : " released"));
  };
  hooks.on_window_event = [](shell::App& app, shell::WindowEvent& event) {
    if (event.kind == shell::WindowEvent::Kind::close_requested) {
      say("close-requested " + event.label);
    } else {
      // Every event that is not close_requested is reported as a focus change.
      say(std::string("focus ") + event.label + (event.focused ? " in" : " out"));
    }
    (void)app;
  };
  hooks.on_run_event = [](shell::App&, shell::RunEvent event) {
    if (event == shell::RunEvent::exit) say("exit");
  };
  // Builds the main window from its config entry, then each extra window, then the shortcuts and
  // the tray. The first failed window or tray build becomes setup's error, while a refused
  // shortcut is only reported. "ready" is printed only after every step has passed.
  hooks.setup = [&](shell::App& app) -> std::expected<void, std::string> {
    const auto entry = config::window_entry("main");
    if (!entry) return std::unexpected("no main window entry");
    shell::WindowConfig window;
    window.label = std::string(entry->label);
    window.page = page;
    window.title = std::string(entry->title);
    window.size = {entry->width, entry->height};
    window.min_size = shell::Size{entry->min_width, entry->min_height};
    window.centered = entry->centered;
    window.visible = true;
    window.decorations = true;
    // The chained assignment sets all three flags to true.
    window.title_bar_transparent = window.title_hidden = window.full_size_content = true;
    window.background = shell::Rgba{entry->background[0], entry->background[1],
                                    entry->background[2], entry->background[3]};
    if (auto built = app.build_window(window); !built) return built;
    for (const std::string& label : extra_windows) {
      shell::WindowConfig extra;
      extra.label = label;
      extra.page = page;
      extra.title = label;
      extra.size = {360, 240};
      extra.decorations = false;
      extra.focus = false;
      if (auto built = app.build_window(extra); !built) return built;
    }
    for (const std::string& keys : shortcuts) {
      auto id = app.register_shortcut(keys);
      say("shortcut " + keys +
          (id ? " registered " + std::to_string(*id) : " refused " + id.error()));
    }
    if (tray) {
      shell::TrayConfig config;
      config.id = "main";
      config.tooltip = "Lumivane";
      // The icon is set only when a default icon exists, and its pixel bytes are copied into the
      // config.
      if (auto icon = config::default_icon()) {
        config.icon =
            shell::RgbaImage{{icon->rgba.begin(), icon->rgba.end()}, icon->width, icon->height};
      }
      config.menu = {
          shell::MenuEntry::item("title", "Titre", false),
          shell::MenuEntry::submenu("Sous-menu", {shell::MenuEntry::item("z:0,0,0.5,1", "Moitié")}),
          shell::MenuEntry::separator(), shell::MenuEntry::item("open", "Ouvrir"),
          shell::MenuEntry::item("quit", "Quitter")};
      config.menu_on_left_click = false;
      config.on_menu = [](shell::App& a, std::string_view id) {
        say("menu " + std::string(id));
        // Only "quit" acts; every other id, including the submenu's item, is just printed.
        if (id == "quit") a.request_exit(0);
      };
      config.on_icon = [](shell::App&, const shell::TrayIconEvent& event) {
        // Only clicks are reported; other icon events are ignored.
        if (event.kind != shell::TrayIconEvent::Kind::click) return;
        const char* button = event.button == shell::TrayIconEvent::Button::left    ? "left"
                             : event.button == shell::TrayIconEvent::Button::right ? "right"
                                                                                   : "middle";
        say(std::string("tray-event ") + button +
            (event.state == shell::TrayIconEvent::State::up ? " up" : " down"));
      };
      if (auto built = app.build_tray(std::move(config)); !built) return built;
      // A pixel buffer whose length does not match its size is never painted from.
      const bool odd = app.set_tray_image("main", shell::RgbaImage{{1, 2, 3}, 2, 2});
      // The buffer holds three bytes for a 2 by 2 image, where four bytes per pixel would need 16.
      say(odd ? "odd-image accepted" : "odd-image refused");
    }
    say("ready");
    return {};
  };

  shell::gtk::Options options;
  options.args = args;
  options.console_to_stderr = true;
  auto app = shell::gtk::build(std::move(hooks), std::move(options));
  if (!app) {
    // If the shell cannot be built, the reason goes to standard error and the process exits with
    // status 1.
    std::fprintf(stderr, "shell_host: %s\n", app.error().c_str());
    return 1;
  }
  shell::gtk::run(**app);
}
