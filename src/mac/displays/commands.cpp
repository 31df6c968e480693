/*
 * Exposes the display commands as a fixed table of rows, each pairing a command name with its kind
 * and a bound function. command_rows hands out a view of that static table, so the span stays
 * valid for the whole program.
 */
#include "src/mac/displays/commands.hpp"

#include "src/commands/bind.hpp"
#include "src/mac/displays/arrangement.hpp"
#include "src/mac/displays/display_list.hpp"
#include "src/mac/displays/identify.hpp"
#include "src/mac/displays/monitor_list.hpp"

namespace lumivane::displays {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

// enumerate_displays has an overload: the row names the one it binds.
constexpr std::vector<DisplayInfo> (*list_displays)() = &enumerate_displays;

// The rows whose binding carries "id" are the ones whose functions take a display id.
constexpr Row rows[] = {
    Row{"list_displays", Kind::task, bind<list_displays>},
    Row{"list_monitors", Kind::task, bind<&enumerate_monitors>},
    Row{"identify_displays", Kind::task, bind<&identify_displays, "id">},
    Row{"set_primary_display", Kind::task, bind<&set_primary_display, "id">},
    Row{"monitors_off", Kind::task, bind<&monitors_off>},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::displays
