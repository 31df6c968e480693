// The program's composition root: the GTK shell underneath, the emulated Mac attached once the
// instance is known to go on running (a second launch ends inside the build).
#include "platform/mac/attach.hpp"
#include "platform/shell/gtk/gtk_app.hpp"
#include "src/app/program_main.hpp"

#ifdef LUMIVANE_AUTOMATION
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "src/update/http_agent.hpp"

namespace {

// Test builds only: the journeys point the program at their loopback service
// (LUMIVANE_TEST_SERVICE, an https origin) and the root it is signed by
// (LUMIVANE_TEST_SERVICE_ROOT, a PEM file). A release build reads neither.
void use_test_service_from_environment() {
  const char* base = std::getenv("LUMIVANE_TEST_SERVICE");
  if (base == nullptr || *base == '\0') return;
  lumivane::update::TestService service;
  service.base = base;
  if (const char* root = std::getenv("LUMIVANE_TEST_SERVICE_ROOT")) {
    std::ifstream file(root, std::ios::binary);
    service.extra_root_pem.assign(std::istreambuf_iterator<char>(file), {});
  }
  lumivane::update::use_test_service(std::move(service));
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef LUMIVANE_AUTOMATION
  use_test_service_from_environment();
#endif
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
