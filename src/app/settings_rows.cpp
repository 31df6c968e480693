/*
 * Lists the settings commands as rows that bind each command name to its store function and
 * argument name.
 */
#include <array>

#include "app/builtins.hpp"
#include "commands/bind.hpp"
#include "store/settings_commands.hpp"

namespace lumivane::app {
namespace {

using commands::bind;
using commands::Kind;
using commands::Outcome;
using commands::Row;

// Wraps get_settings so the row binds a function whose result is returned as an Outcome.
Outcome read_settings() { return get_settings(); }

constexpr std::array rows{
    Row{"get_settings", Kind::at_once, bind<&read_settings>},
    Row{"save_settings", Kind::at_once, bind<&save_settings, "settings">},
    Row{"export_settings", Kind::at_once, bind<&export_settings, "path">},
    Row{"import_settings", Kind::at_once, bind<&import_settings, "path">},
    Row{"reset_settings", Kind::task, bind<&reset_settings>},
};

}  // namespace

std::span<const Row> settings_rows() { return rows; }

}  // namespace lumivane::app
