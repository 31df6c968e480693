#include "src/mac/desktop/commands.hpp"

#include "src/commands/bind.hpp"
#include "src/mac/desktop/appearance.hpp"
#include "src/mac/desktop/wallpapers.hpp"

namespace lumivane::desktop {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

// read_appearance has an overload: the row names the one it binds.
constexpr AppearanceState (*get_appearance)() = &read_appearance;

constexpr Row rows[] = {
    Row{"get_appearance", Kind::task, bind<get_appearance>},
    Row{"set_appearance", Kind::task, bind<&set_appearance, "key", "value">},
    Row{"list_wallpapers", Kind::task, bind<&read_wallpapers>},
    Row{"set_wallpaper", Kind::task, bind<&set_wallpaper, "path", "monitorId">},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::desktop
