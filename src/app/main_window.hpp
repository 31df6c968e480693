// The main window's first showing and its reveal, shared by setup, ui_ready and the watchdog.
#pragma once

#include <atomic>
#include <string_view>

#include "foundation/shell/shell.hpp"

namespace lumivane::events {

inline constexpr std::string_view open_view = "open-view";  // a page id the interface shows

}  // namespace lumivane::events

namespace lumivane {

// Set by setup when the main window is to appear once the interface is ready; taken (swapped
// to false) by whichever of ui_ready and the start-up watchdog comes first.
extern std::atomic<bool> show_main_pending;

// Un-minimises, shows and focuses the window "main" when it exists; failures are ignored.
void reveal_main_window(shell::App& app);

}  // namespace lumivane
