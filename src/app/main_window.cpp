/*
 * Holds the pending-show flag and reveals "main" by un-minimising, showing and focusing it, when
 * present.
 */
#include "src/app/main_window.hpp"

namespace lumivane {

std::atomic<bool> show_main_pending{false};

void reveal_main_window(shell::App& app) {
  if (!app.has_window("main")) return;
  app.unminimize_window("main");
  app.show_window("main");
  app.focus_window("main");
}

}  // namespace lumivane
