// The French texts of the power, permission, system-information and Wi-Fi commands.
#pragma once

#include <string_view>

namespace lumivane::power::texts {

inline constexpr std::string_view unknown_action = "Action inconnue : ";
inline constexpr std::string_view only_wifi = "Seul le Wi-Fi se règle depuis Lumivane sur Mac";
inline constexpr std::string_view no_wifi = "Pas de Wi-Fi sur ce Mac";
// An AppleScript that macOS refused to let this program run.
inline constexpr std::string_view automation_refused =
    "macOS demande ton accord : Réglages Système › Confidentialité et sécurité › "
    "Automatisation › autorise Lumivane";

}  // namespace lumivane::power::texts
