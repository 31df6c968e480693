// The program's composition root: the GTK shell underneath, the emulated Mac attached once the
// instance is known to go on running (a second launch ends inside the build).
#include "app/program_main.hpp"
#include "platform/mac/attach.hpp"
#include "platform/shell/gtk/gtk_app.hpp"

int main(int argc, char** argv) {
  namespace gtk = lumivane::shell::gtk;
  const lumivane::ShellBackend backend{
      .another_instance_running = &gtk::another_instance_running,
      .build =
          [](lumivane::shell::Hooks hooks, std::vector<std::string> args) {
            auto app = gtk::build(std::move(hooks), gtk::Options{.args = std::move(args)});
            if (app) {
              lumivane::shell::App* handle = *app;
              lumivane::mac::attach([handle] { return handle->is_main_thread(); });
            }
            return app;
          },
      .run = [](lumivane::shell::App& app) { gtk::run(app); },
  };
  return lumivane::program_main(argc, argv, backend);
}
