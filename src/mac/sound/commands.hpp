// The sound commands: audio_state, set_default_audio, set_audio_volume, set_audio_mute and
// toggle_mic.
#pragma once

#include <span>

#include "src/commands/table.hpp"

namespace lumivane::sound {

std::span<const commands::Row> command_rows();

}  // namespace lumivane::sound
