#include "src/app/program_main.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "src/app/app_context.hpp"
#include "src/app/compose.hpp"
#include "src/app/main_window.hpp"
#include "src/app/setup.hpp"
#include "src/app/texts.hpp"
#include "src/commands/dispatch.hpp"
#include "src/mac/wm/shortcuts.hpp"
#include "src/store/store.hpp"

namespace lumivane {
namespace {

std::vector<std::string>& arguments() {
  static auto* args = new std::vector<std::string>();  // never destroyed
  return *args;
}

}  // namespace

std::atomic<bool> setup_started{false};

const std::vector<std::string>& program_arguments() { return arguments(); }
void set_program_arguments(std::vector<std::string> args) { arguments() = std::move(args); }

int program_main(int argc, char** argv, const ShellBackend& backend) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() >= 2 && args[1] == "--lumivane-cleanup") return 0;
  set_program_arguments(std::move(args));
  run(backend);
}

shell::Hooks application_hooks() {
  shell::Hooks hooks;
  // The shell's services, in the order they are registered: single instance, opener and
  // dialogs (built into the shell), global shortcuts.
  hooks.on_second_instance = &on_second_instance;
  hooks.on_shortcut = &wm::on_shortcut_event;
  hooks.setup = &app_setup;
  hooks.on_window_event = &on_window_event;
  hooks.invoke = [](shell::Call& call) { return commands::invoke_handler(call); };
  hooks.on_run_event = &on_run_event;
  return hooks;
}

void run(const ShellBackend& backend) {
  // The store comes first; a second launch must not tidy the running instance's files.
  start_store(backend.another_instance_running());
  ensure_store_writer();
  app::compose_application();

  install_app_context(make_app_context_on_large_stack());

  auto app = backend.build(application_hooks(), program_arguments());
  if (!app) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(app::texts::start_failed.size()),
                 app::texts::start_failed.data(), app.error().c_str());
    std::fflush(nullptr);
    std::_Exit(101);
  }
  backend.run(**app);
  std::fflush(nullptr);
  std::_Exit(0);
}

void exit_work() {
  if (setup_started.load()) app::finish_application();
}

void on_run_event(shell::App& /*app*/, shell::RunEvent event) {
  if (event == shell::RunEvent::exit) exit_work();
}

void on_second_instance(shell::App& app, const std::vector<std::string>& /*args*/,
                        const std::string& /*cwd*/) {
  reveal_main_window(app);
}

void quit_application(shell::App& app) {
  if (app.request_exit(0)) return;
  exit_work();  // the event loop is gone: nothing else will save the pending settings
  app.exit_process(0);
}

}  // namespace lumivane
