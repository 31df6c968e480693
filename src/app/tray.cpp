#include "app/tray.hpp"

namespace lumivane {

// Placeholder until the update badge lands: the icon keeps what it has.
void refresh_tray(shell::App& /*app*/) {}

}  // namespace lumivane
