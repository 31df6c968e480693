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
using commands::Outcome;
using commands::Row;

Outcome pending_update_command() { return update_info_json(pending_update()); }

Outcome check_update_command() {
  auto found = check_update_now();
  if (!found) return std::unexpected(std::move(found.error()));
  return update_info_json(*found);
}

Outcome install_update_command() { return std::unexpected(install_update_task()); }

std::expected<void, std::string> send_review_command(std::uint8_t rating, std::string comment,
                                                     bool publish, std::string name,
                                                     std::string email) {
  return send_review_task(rating, comment, publish, name, email);
}

std::expected<void, std::string> send_suggestion_command(std::string text, std::string name,
                                                         std::string email) {
  return send_suggestion_task(text, name, email);
}

constexpr Row rows[] = {
    Row{"pending_update", Kind::at_once, bind<&pending_update_command>},
    Row{"check_update", Kind::network, bind<&check_update_command>},
    Row{"install_update", Kind::network, bind<&install_update_command>},
    // Reviews and ideas.
    Row{"send_review", Kind::network,
        bind<&send_review_command, "rating", "comment", "publish", "name", "email">},
    Row{"send_suggestion", Kind::network, bind<&send_suggestion_command, "text", "name", "email">},
};

}  // namespace

std::string install_update_task() {
  // Runs on its own: streams inherited, reaped in the background once it ends.
  (void)spawn_program("open", {download_page_url()});
  return std::string(texts::install_from_page);
}

std::span<const commands::Row> command_rows() { return rows; }

}  // namespace lumivane::update
