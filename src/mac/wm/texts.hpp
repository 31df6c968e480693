// The French texts of the window operations and the shortcut list, as the interface shows them.
// The window actions' own labels are columns of their table (window_actions.cpp).
#pragma once

#include <string_view>

namespace lumivane::wm::texts {

// The one failure that begins with "PERM:"; the interface shows it as it comes, prefix included.
inline constexpr std::string_view permission =
    "PERM:Lumivane doit être autorisé à déplacer les fenêtres : Réglages Système › "
    "Confidentialité et sécurité › Accessibilité";
inline constexpr std::string_view no_focused_app = "Aucune application au premier plan";
inline constexpr std::string_view click_first =
    "Clique d’abord sur la fenêtre à placer, puis reviens ici";
inline constexpr std::string_view no_window = "Aucune fenêtre à placer pour cette appli";
inline constexpr std::string_view window_not_found = "Fenêtre introuvable";
inline constexpr std::string_view screen_not_found = "Écran introuvable";
inline constexpr std::string_view topmost_refused =
    "macOS ne permet pas de garder une fenêtre d'une autre appli au premier plan";
inline constexpr std::string_view single_screen = "Un seul écran";
inline constexpr std::string_view unknown_action = "Action inconnue : ";  // then the name
inline constexpr std::string_view hide_failed = "Impossible de masquer les autres applis";

// The shortcut list: labels and the categories they are grouped under.
inline constexpr std::string_view microphone_label = "Couper / réactiver le micro";
inline constexpr std::string_view scenario_lead = "Scénario « ";  // then the scenario's name
inline constexpr std::string_view scenario_tail = " »";
inline constexpr std::string_view windows_category = "Fenêtres";
inline constexpr std::string_view sound_category = "Son";
inline constexpr std::string_view scenarios_category = "Scénarios";

}  // namespace lumivane::wm::texts
