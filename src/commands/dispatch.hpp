// The command dispatcher: every application command the shell receives passes through here.
#pragma once

#include "foundation/shell/shell.hpp"
#include "src/commands/table.hpp"

namespace lumivane::commands {

// False when the name is not in the table: nothing ran and the call is left to the shell, which
// rejects it with "Command NAME not found". True otherwise: the call has been taken and is
// answered exactly once, before returning for an at-once command, later for a task.
bool invoke_handler(shell::Call& call);

// What invoke_handler does once it has found the row: the window check, then the body at once
// or as a task. Takes the call; answers it exactly once.
void dispatch(const Row& row, shell::Call& call);

}  // namespace lumivane::commands
