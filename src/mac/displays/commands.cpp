#include <array>

#include "mac/displays/command_rows.hpp"
#include "mac/displays/display_list.hpp"
#include "mac/displays/monitor_list.hpp"

namespace lumivane::displays {
namespace {

commands::Outcome list_displays(const commands::Context&) {
  return displays_json(enumerate_displays());
}

commands::Outcome list_monitors(const commands::Context&) {
  return monitors_json(enumerate_monitors());
}

constexpr std::array rows{
    commands::Row{"list_displays", commands::Kind::task, &list_displays},
    commands::Row{"list_monitors", commands::Kind::task, &list_monitors},
};

}  // namespace

std::span<const commands::Row> command_rows() { return rows; }

}  // namespace lumivane::displays
