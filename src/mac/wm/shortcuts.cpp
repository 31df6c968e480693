#include "mac/wm/shortcuts.hpp"

namespace lumivane {

// Placeholder until the shortcut table lands: nothing is registered or listed.
void register_shortcuts(shell::App& /*app*/) {}

}  // namespace lumivane
