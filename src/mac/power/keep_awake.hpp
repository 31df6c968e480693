// Keeping the Mac awake: one process-wide slot holding the running `caffeinate` child.
#pragma once

#include <sys/types.h>

#include <optional>

namespace lumivane::power {

// Stops the running keep-awake child (killed and reaped), then, when on, starts
// `caffeinate -d -i -w <own pid>` and keeps it. A failed start leaves the slot empty (logged);
// a poisoned slot does nothing.
void keep_awake(bool on);

// The pid of the child in the slot, if any (tests; the child may have ended meanwhile).
std::optional<pid_t> keep_awake_child();

}  // namespace lumivane::power
