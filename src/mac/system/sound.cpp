#include "mac/system/sound.hpp"

namespace lumivane::system {

// Placeholder until the sound layer lands: nothing is toggled, so no state is claimed.
std::expected<bool, std::string> toggle_default_input_mute() {
  return std::unexpected(std::string("Fonction pas encore disponible"));
}

}  // namespace lumivane::system
