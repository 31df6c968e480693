// The update commands: pending_update, check_update and install_update (the download page);
// send_review and send_suggestion.
#pragma once

#include <span>
#include <string>

#include "src/commands/table.hpp"

namespace lumivane::update {

// Starts `open` on the download page (not waited for) and answers the instruction text,
// whether `open` started or not.
std::string install_update_task();

std::span<const commands::Row> command_rows();

}  // namespace lumivane::update
