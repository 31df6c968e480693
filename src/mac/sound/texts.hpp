// The French failure texts of the sound layer, as the interface shows them.
#pragma once

#include <string_view>

namespace lumivane::sound::texts {

inline constexpr std::string_view volume_on_device =
    "Le volume de cet appareil se règle sur l'appareil lui-même";
inline constexpr std::string_view mute_unavailable = "Sourdine indisponible sur cet appareil";
inline constexpr std::string_view unknown_device = "Appareil inconnu";
inline constexpr std::string_view default_refused = "macOS a refusé de changer d'appareil";
// Followed by the decimal id, for a device whose name cannot be read.
inline constexpr std::string_view unnamed_device = "Appareil ";

}  // namespace lumivane::sound::texts
