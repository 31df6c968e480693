// The French failure texts of the display commands, as the interface shows them.
#pragma once

#include <string_view>

namespace lumivane::displays::texts {

inline constexpr std::string_view nothing_to_identify = "Aucun écran à identifier";
inline constexpr std::string_view screen_not_found = "Écran introuvable";
inline constexpr std::string_view arrangement_refused =
    "macOS refuse de modifier la disposition des écrans";
inline constexpr std::string_view primary_refused = "Changement d'écran principal refusé par macOS";

}  // namespace lumivane::displays::texts
