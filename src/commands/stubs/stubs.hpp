// The commands only the Windows edition carries out: each answers one fixed message.
#pragma once

#include <span>
#include <string_view>

#include "src/commands/table.hpp"

namespace lumivane::commands {

inline constexpr std::string_view windows_only_message =
    "Fonction disponible uniquement sous Windows (pas encore sur Mac)";

std::span<const Row> windows_edition_rows();

}  // namespace lumivane::commands
