/*
 * Holds the update command table and the install step: each row pairs a command name and kind with
 * a bound function, and install_update opens the download page and hands back the instruction
 * text.
 */
#include "src/update/commands.hpp"

#include "foundation/process/spawn.hpp"
#include "src/commands/bind.hpp"
#include "src/update/feedback.hpp"
#include "src/update/texts.hpp"
#include "src/update/update_check.hpp"

namespace lumivane::update {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

// The instruction text is returned as the command's failure value, so the caller receives it on
// the error side.
std::expected<void, std::string> install_update_command() {
  return std::unexpected(install_update_task());
}

// The names given to bind follow the bound function's parameters in order.
constexpr Row rows[] = {
    Row{"pending_update", Kind::at_once, bind<&pending_update>},
    Row{"check_update", Kind::network, bind<&check_update_now>},
    Row{"install_update", Kind::network, bind<&install_update_command>},
    // Reviews and ideas.
    Row{"send_review", Kind::network,
        bind<&send_review_task, "rating", "comment", "publish", "name", "email">},
    Row{"send_suggestion", Kind::network, bind<&send_suggestion_task, "text", "name", "email">},
};

}  // namespace

std::string install_update_task() {
  // Runs on its own: streams inherited, reaped in the background once it ends.
  (void)spawn_program("open", {download_page_url()});
  return std::string(texts::install_from_page);
}

std::span<const commands::Row> command_rows() { return rows; }

}  // namespace lumivane::update
