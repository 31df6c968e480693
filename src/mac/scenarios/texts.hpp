// The French texts of the scenarios: one label per action that can fail, and the command's own
// failure.
#pragma once

#include <string_view>

namespace lumivane::scenarios::texts {

inline constexpr std::string_view dark_mode = "Thème";
inline constexpr std::string_view audio_output = "Sortie audio";
inline constexpr std::string_view volume = "Volume";
// Between a label and the failure of its action.
inline constexpr std::string_view joiner = " : ";
inline constexpr std::string_view not_found = "Scénario introuvable";

}  // namespace lumivane::scenarios::texts
