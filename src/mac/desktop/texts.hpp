// The French failure texts of the appearance preferences and the desktop pictures.
#pragma once

#include <string_view>

namespace lumivane::desktop::texts {

// Followed by the unknown key, appended by set_appearance.
inline constexpr std::string_view unknown_setting = "Réglage inconnu : ";
// Shared by all five boolean rules, and also judge's answer after its switch.
inline constexpr std::string_view boolean_expected = "Valeur vrai/faux attendue";
inline constexpr std::string_view number_expected = "Nombre attendu";
inline constexpr std::string_view position_expected = "Position attendue";
inline constexpr std::string_view effect_expected = "Effet attendu";
inline constexpr std::string_view format_expected = "Format attendu";
inline constexpr std::string_view folder_not_found = "Dossier introuvable";
inline constexpr std::string_view corner_expected = "Coin attendu";
inline constexpr std::string_view action_expected = "Action attendue";
// Answered by set_wallpaper when the path is not a regular file.
inline constexpr std::string_view image_not_found = "Image introuvable";
// Answered when monitorId matches no enumerated display.
inline constexpr std::string_view screen_not_found = "Écran introuvable";

}  // namespace lumivane::desktop::texts
