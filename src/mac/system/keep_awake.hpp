// Keeping the Mac awake while the setting asks for it.
#pragma once

namespace lumivane::system {

// Stops the running keep-awake child, then, when on, starts a new one. Reports nothing.
void keep_awake(bool on);

}  // namespace lumivane::system
