// What ties the features together where the lower layers cannot see each other: the command
// table and what a settings change sets off. Both programs (lumivane and lumivane-invoke) call
// compose_application before the first command, and finish_application as their exit work.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::app {

// Every feature's rows, listed by hand: a feature's new commands need one line here.
std::span<const commands::RowSource> command_sources();

// Installs the command table and the settings side effects (keep-awake, login item, shortcut
// registration, menu-bar icon).
void compose_application();

// Keep-awake off and pending settings written.
void finish_application();

}  // namespace lumivane::app
