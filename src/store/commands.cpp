/*
 * Maps each settings command name to its kind and to its handler, bound with the argument names it
 * takes ("settings", "path"); command_rows returns a span over this static table.
 */
#include "src/store/commands.hpp"

#include "src/commands/bind.hpp"
#include "src/store/settings_commands.hpp"

namespace lumivane::store {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

constexpr Row rows[] = {
    Row{"get_settings", Kind::at_once, bind<&get_settings>},
    Row{"save_settings", Kind::at_once, bind<&save_settings, "settings">},
    Row{"export_settings", Kind::at_once, bind<&export_settings, "path">},
    Row{"import_settings", Kind::task, bind<&import_settings, "path">},
    Row{"reset_settings", Kind::task, bind<&reset_settings>},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::store
