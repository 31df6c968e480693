// The names of the events the native side sends to the web views.
#pragma once

#include <string_view>

namespace lumivane::events {

inline constexpr std::string_view settings_changed = "settings-changed";  // payload null
inline constexpr std::string_view update_available = "update-available";  // UpdateInfo
inline constexpr std::string_view open_view = "open-view";                // a page id
inline constexpr std::string_view mic_toggled = "mic-toggled";            // muted, a boolean

}  // namespace lumivane::events
