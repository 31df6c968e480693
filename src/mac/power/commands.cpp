/*
 * Lists the power module's commands, each row pairing a command name and kind with a function
 * bound to the named parameters. The small wrappers turn results into the text Outcome that rows
 * answer with.
 */
#include "src/mac/power/commands.hpp"

#include "foundation/json/record.hpp"
#include "src/commands/bind.hpp"
#include "src/mac/power/power.hpp"
#include "src/mac/power/system_info.hpp"
#include "src/mac/power/wifi.hpp"

namespace lumivane::power {
namespace {

using commands::bind;
using commands::Kind;
using commands::Outcome;
using commands::Row;

Outcome mac_accessibility(bool prompt) {
  // Answers the JSON literal as text, not a quoted string.
  return std::string(accessibility_trusted(prompt) ? "true" : "false");
}

Outcome list_radios() { return json::to_text(read_radios()); }

Outcome switch_radio(const std::string& kind, bool on) {
  auto radios = set_radio(kind, on);
  // The set failure text is passed on unchanged; on success the list read after the switch is
  // answered as JSON.
  if (!radios) return std::unexpected(std::move(radios.error()));
  return json::to_text(*radios);
}

// Row names are what callers send; restart_explorer runs restart_finder.
constexpr Row rows[] = {
    Row{"set_keep_awake", Kind::task, bind<&set_keep_awake, "on">},
    Row{"power_action", Kind::task, bind<&power_action, "action">},
    Row{"empty_recycle_bin", Kind::task, bind<&empty_recycle_bin>},
    Row{"restart_explorer", Kind::task, bind<&restart_finder>},
    Row{"restart_dock", Kind::task, bind<&restart_dock>},
    Row{"mac_accessibility", Kind::at_once, bind<&mac_accessibility, "prompt">},
    Row{"mac_open_settings", Kind::at_once, bind<&open_settings, "pane">},
    Row{"system_info", Kind::task, bind<&system_info>},
    Row{"list_radios", Kind::task, bind<&list_radios>},
    Row{"set_radio", Kind::task, bind<&switch_radio, "kind", "on">},
};

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::power
