/*
 * Registers the four desktop commands, each as a task row whose body commands::bind builds from a
 * plain function and the argument names it takes from the call's JSON. The appearance functions
 * answer AppearanceState or AppearanceChange records, and the wallpaper functions turn a list or
 * its failure text into an Outcome through answer.
 */
#include "src/mac/desktop/commands.hpp"

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/record.hpp"
#include "src/commands/bind.hpp"
#include "src/mac/desktop/appearance.hpp"
#include "src/mac/desktop/wallpapers.hpp"

namespace lumivane::desktop {
namespace {

AppearanceState get_appearance() { return read_appearance(); }

std::expected<AppearanceChange, std::string> set_appearance_command(std::string key,
                                                                    nlohmann::json value) {
  return set_appearance(key, value);
}

// A failure text passes through as the command's failure; a list, an empty one included, becomes
// its compact JSON text.
commands::Outcome answer(std::expected<std::vector<Wallpaper>, std::string> list) {
  if (!list) return std::unexpected(std::move(list.error()));
  return json::to_text(*list);
}

commands::Outcome list_wallpapers() { return answer(read_wallpapers()); }

commands::Outcome set_wallpaper_command(std::string path, std::optional<std::string> monitor_id) {
  return answer(set_wallpaper(monitor_id, path));
}

constexpr commands::Row rows[] = {
    commands::Row{"get_appearance", commands::Kind::task, commands::bind<&get_appearance>},
    commands::Row{"set_appearance", commands::Kind::task,
                  commands::bind<&set_appearance_command, "key", "value">},
    commands::Row{"list_wallpapers", commands::Kind::task, commands::bind<&list_wallpapers>},
    commands::Row{"set_wallpaper", commands::Kind::task,
                  commands::bind<&set_wallpaper_command, "path", "monitorId">},
};

}  // namespace

// A span over the static array, valid for the whole run, which the application lists among its
// RowSource functions.
std::span<const commands::Row> command_rows() { return rows; }

}  // namespace lumivane::desktop
