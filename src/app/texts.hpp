// The French texts of the application: the login item's failures, the menu-bar icon's tooltip
// and menu, and the one line a failed start prints.
#pragma once

#include <string_view>

namespace lumivane::app::texts {

inline constexpr std::string_view bundle_needed =
    "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer";
inline constexpr std::string_view login_item_failed =
    "Ouverture au démarrage impossible : ";  // then the reason
inline constexpr std::string_view path_not_utf8 = "le chemin de l’appli n’est pas en UTF-8";
inline constexpr std::string_view path_forbidden_character =
    "le chemin de l’appli contient un caractère interdit";

// The tooltip while an update waits: the lead, the version, the tail.
inline constexpr std::string_view update_tooltip_lead = "Lumivane — mise à jour ";
inline constexpr std::string_view update_tooltip_tail = " disponible";

inline constexpr std::string_view menu_title = "Placer la dernière fenêtre utilisée";
inline constexpr std::string_view menu_quarters = "Quarts";
inline constexpr std::string_view menu_thirds = "Tiers";
inline constexpr std::string_view menu_open = "Ouvrir Lumivane";
inline constexpr std::string_view menu_quit = "Quitter Lumivane";

// On standard error when the application cannot be built, before ": " and the reason.
inline constexpr std::string_view start_failed = "erreur au lancement de Lumivane";

}  // namespace lumivane::app::texts
