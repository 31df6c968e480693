// The application configuration as the run hands it to setup: the main window and the icon.
#pragma once

#include <optional>

#include "foundation/shell/shell.hpp"

namespace lumivane {

struct AppContext {
  // The configuration's "main" entry as a window configuration (hidden, as the entry says).
  std::optional<shell::WindowConfig> main_window;
  // The default window icon, the menu-bar icon's image; none when the configuration has none.
  std::optional<shell::RgbaImage> default_icon;
};

// Builds the context from the configuration compiled into the program.
AppContext make_app_context();

// Makes it on a thread of its own with an 8 MiB stack, named "lumivane-config", and waits for
// it. Stops the program when that thread cannot be created (the system's error) or the
// making fails (status 101).
AppContext make_app_context_on_large_stack();

// The process-wide context: the one installed, else the compiled configuration's. Never
// destroyed.
const AppContext& app_context();
// Installs the context; only the first call counts (the run, or a test before anything reads).
void install_app_context(AppContext context);

}  // namespace lumivane
