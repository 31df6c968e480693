// The French texts of the display commands, as the interface shows them: failures, and the
// names and connector the display list gives a display that has none of its own.
#pragma once

#include <string_view>

namespace lumivane::displays::texts {

inline constexpr std::string_view nothing_to_identify = "Aucun écran à identifier";
inline constexpr std::string_view screen_not_found = "Écran introuvable";
inline constexpr std::string_view arrangement_refused =
    "macOS refuse de modifier la disposition des écrans";
inline constexpr std::string_view primary_refused = "Changement d'écran principal refusé par macOS";

inline constexpr std::string_view builtin_name = "Écran intégré";
inline constexpr std::string_view external_name = "Écran externe";
inline constexpr std::string_view builtin_connector = "Intégré";

}  // namespace lumivane::displays::texts
