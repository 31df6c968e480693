#include "commands/args.hpp"
#include "json/writer.hpp"
#include "mac/wm/command_rows.hpp"
#include "mac/wm/frontmost.hpp"
#include "mac/wm/placement.hpp"
#include "mac/wm/shortcuts.hpp"

namespace lumivane::wm {
namespace {

using commands::Context;
using commands::Kind;
using commands::Outcome;
using commands::Row;

Outcome answer(std::expected<void, std::string> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return commands::null_answer();
}

Outcome snap_window(const Context& call) {
  auto zone = commands::zone_arg(call, "zone");
  if (!zone) return std::unexpected(std::move(zone.error()));
  auto monitor = commands::optional_text_arg(call, "monitor");
  if (!monitor) return std::unexpected(std::move(monitor.error()));
  std::optional<std::string_view> name;
  if (*monitor) name = **monitor;
  return answer(snap_to_zone(*zone, name, TargetMode::LastFrontmost));
}

Outcome window_action(const Context& call) {
  auto action = commands::text_arg(call, "action");
  if (!action) return std::unexpected(std::move(action.error()));
  return answer(window_action_by_name(*action, TargetMode::LastFrontmost));
}

Outcome minimize_others(const Context&) { return answer(hide_other_apps()); }

Outcome mac_last_app(const Context&) { return json::string_literal(last_frontmost_name()); }

Outcome list_hotkeys(const Context&) { return hotkeys_json(hotkey_list()); }

constexpr Row rows[] = {
    Row{"snap_window", Kind::task, &snap_window},
    Row{"window_action", Kind::task, &window_action},
    Row{"minimize_others", Kind::task, &minimize_others},
    Row{"mac_last_app", Kind::at_once, &mac_last_app},
    Row{"list_hotkeys", Kind::at_once, &list_hotkeys},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::wm
