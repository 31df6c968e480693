// The periodic background loop: the update check every other pass, its announcement and the
// menu-bar icon kept in step with the pending update.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/shell/shell.hpp"
#include "src/update/update_check.hpp"

namespace lumivane {

// What a pass calls; the program's are the update check, the shell and refresh_tray.
struct LoopServices {
  std::function<std::optional<std::string>()> pending_version;
  std::function<update::CheckOutcome()> check;
  std::function<void(const update::UpdateInfo&)> announce;  // "update-available"
  std::function<void()> refresh_tray;
};

// Sleeps for the time given (a signal does not shorten it); false stops the loop (tests only).
using Sleeper = std::function<bool(std::chrono::seconds)>;

// The update step of pass `pass`: checks, announces a version other than the one pending
// before, and refreshes the icon when the pending update changed or on pass 0.
void update_step(std::uint64_t pass, const LoopServices& services);
// One pass: the update step on even passes, nothing on odd ones.
void background_pass(std::uint64_t pass, const LoopServices& services);
// Sleeps 8 s, then 60 s before every later pass, running each pass, until the sleeper says stop.
void run_background_loop(const Sleeper& sleep, const LoopServices& services);

// The services on this application, and the thread body that never returns.
LoopServices program_loop_services(shell::App& app);
[[noreturn]] void background_loop(shell::App& app);

}  // namespace lumivane
