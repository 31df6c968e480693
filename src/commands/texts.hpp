// The French failure texts the dispatcher answers itself, as the interface shows them.
#pragma once

#include <string_view>

namespace lumivane::commands::texts {

inline constexpr std::string_view internal_error = "Erreur interne : ";  // then what was thrown
inline constexpr std::string_view unknown_exception = "exception inconnue";
inline constexpr std::string_view no_application = "Erreur interne : application absente";
inline constexpr std::string_view not_started =
    "Impossible de lancer la commande ";  // then its name

}  // namespace lumivane::commands::texts
