// The French texts of the settings store and the settings commands, as the interface shows them.
#pragma once

#include <string_view>

namespace lumivane::store::texts {

inline constexpr std::string_view read_failed = "Lecture impossible : ";  // then the reason
inline constexpr std::string_view not_settings =
    "Ce fichier n'est pas une configuration Lumivane valide";
inline constexpr std::string_view export_failed = "Export impossible : ";  // then the reason
// A failed write of the data file, which the platform information reports.
inline constexpr std::string_view save_failed =
    "Enregistrement des réglages impossible : ";  // then the reason
// A document whose export would be longer than an import reads (import_size_cap) is refused
// by apply_settings, and by export when it reached the store another way.
inline constexpr std::string_view settings_too_large =
    "Réglages trop volumineux : plus de 16 Mio une fois exportés";
inline constexpr std::string_view export_too_large =
    "réglages trop volumineux, plus de 16 Mio que l’import refuserait";

}  // namespace lumivane::store::texts
