#include "app/program_main.hpp"
#include "platform/shell/gtk/gtk_app.hpp"

int main(int argc, char** argv) {
  namespace gtk = lumivane::shell::gtk;
  const lumivane::ShellBackend backend{
      .another_instance_running = &gtk::another_instance_running,
      .build =
          [](lumivane::shell::Hooks hooks, std::vector<std::string> args) {
            return gtk::build(std::move(hooks), gtk::Options{.args = std::move(args)});
          },
      .run = [](lumivane::shell::App& app) { gtk::run(app); },
  };
  return lumivane::program_main(argc, argv, backend);
}
