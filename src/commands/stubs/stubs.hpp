// The commands only the other edition (the one for Windows) carries out: each answers one fixed
// message.
#pragma once

#include <span>
#include <string_view>

#include "src/commands/table.hpp"

namespace lumivane::commands {

inline constexpr std::string_view other_edition_message =
    "Fonction disponible uniquement sous Windows (pas encore sur Mac)";

std::span<const Row> other_edition_rows();

}  // namespace lumivane::commands
