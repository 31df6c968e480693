// The event that tells the web views the stored settings changed, and its send.
#pragma once

#include <string_view>

#include "foundation/shell/shell.hpp"

namespace lumivane::events {

inline constexpr std::string_view settings_changed = "settings-changed";  // payload null

}  // namespace lumivane::events

namespace lumivane {

// Tells every web view that the stored settings changed (payload null); failures are dropped.
inline void emit_settings_changed(shell::App& app) {
  (void)app.emit(events::settings_changed, "null");
}

}  // namespace lumivane
