// The French texts of the web requests, the update check, the download page and the ideas.
#pragma once

#include <string_view>

namespace lumivane::update::texts {

inline constexpr std::string_view no_download = "Mise à jour annoncée sans fichier";
inline constexpr std::string_view install_from_page =
    "La nouvelle version Mac se télécharge depuis la page qui vient de s'ouvrir : remplace "
    "Lumivane dans Applications, tes réglages sont conservés";
inline constexpr std::string_view short_idea = "Décris ton idée en quelques mots";
inline constexpr std::string_view idea_prefix = "💡 Suggestion : ";  // then the idea, as sent

// A web request's failures.
inline constexpr std::string_view server_answered = "Le serveur a répondu ";  // then the status
inline constexpr std::string_view no_connection = "Connexion impossible : ";  // then the reason

}  // namespace lumivane::update::texts
