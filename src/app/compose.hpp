// What ties the features together where the lower layers cannot see each other: the command
// table and what a settings change sets off. Both programs (lumivane and lumivane-invoke) call
// compose_application before the first command, and finish_application as their exit work.
#pragma once

namespace lumivane::app {

// Installs the command table and the settings side effects (keep-awake, login item, shortcut
// registration, menu-bar icon).
void compose_application();

// Keep-awake off and pending settings written.
void finish_application();

}  // namespace lumivane::app
