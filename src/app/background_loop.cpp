/*
 * Runs the periodic background work on its own thread. run_background_loop sleeps and hands each
 * numbered pass to background_pass, which runs update_step on even passes only. update_step
 * compares the pending version before and after a check to decide what to announce and when to
 * redraw the tray. The services are callables, so program_loop_services binds them to the
 * application.
 */
#include "src/app/background_loop.hpp"

#include <cstdlib>
#include <thread>

#include "src/app/tray.hpp"
#include "src/update/update_check.hpp"

namespace lumivane {

void update_step(std::uint64_t pass, const LoopServices& services) {
  const auto before = services.pending_version();
  const auto outcome = services.check();
  if (!outcome) {
    // Pass 0 still draws the tray even when the first check fails.
    if (pass == 0) services.refresh_tray();
    return;  // the failure text goes nowhere
  }
  const auto& found = *outcome;
  // Announces only a found update whose version differs from the one pending before, so a repeated
  // find stays silent.
  if (found && (!before || found->version != *before)) services.announce(*found);
  const auto after = services.pending_version();
  if (after != before || pass == 0) services.refresh_tray();
}

void background_pass(std::uint64_t pass, const LoopServices& services) {
  if (pass % 2 == 0) update_step(pass, services);
}

void run_background_loop(const Sleeper& sleep, const LoopServices& services) {
  for (std::uint64_t pass = 0;; ++pass) {
    // Checks land at 8 s (pass 0), then 128 s (pass 2), then every 120 s, since odd passes do
    // nothing.
    if (!sleep(std::chrono::seconds(pass == 0 ? 8 : 60))) return;
    background_pass(pass, services);
  }
}

LoopServices program_loop_services(shell::App& app) {
  return {
      .pending_version = [] { return update::pending_version(); },
      .check = [] { return update::check_update_now(); },
      .announce =
          [&app](const update::UpdateInfo& info) {
            app.emit(events::update_available, update::serialize_update_info(info));
          },
      .refresh_tray = [&app] { refresh_tray(app); },
  };
}

void background_loop(shell::App& app) {
  run_background_loop(
      [](std::chrono::seconds time) {
        std::this_thread::sleep_for(time);  // resumes after signals
        return true;
      },
      program_loop_services(app));
  std::abort();  // the program's sleeper never stops the loop
}

}  // namespace lumivane
