// The events the native side sends to the web views: their names, and the settings-changed send.
#pragma once

#include <string_view>

#include "foundation/shell/shell.hpp"

namespace lumivane::events {

inline constexpr std::string_view settings_changed = "settings-changed";  // payload null
inline constexpr std::string_view update_available = "update-available";  // UpdateInfo
inline constexpr std::string_view open_view = "open-view";                // a page id
inline constexpr std::string_view mic_toggled = "mic-toggled";            // muted, a boolean

}  // namespace lumivane::events

namespace lumivane {

// Tells every web view that the stored settings changed (payload null); failures are dropped.
inline void emit_settings_changed(shell::App& app) {
  (void)app.emit(events::settings_changed, "null");
}

}  // namespace lumivane
