// The sound layer over CoreAudio.
#pragma once

#include <expected>
#include <string>

namespace lumivane::system {

// Mutes the default input device when it is live, else makes it live again; answers the new
// muted state or the French failure text.
std::expected<bool, std::string> toggle_default_input_mute();

}  // namespace lumivane::system
