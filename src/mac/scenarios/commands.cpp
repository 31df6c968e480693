#include "src/mac/scenarios/commands.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "src/commands/bind.hpp"
#include "src/mac/scenarios/scenarios.hpp"
#include "src/store/settings_changed.hpp"

namespace lumivane::scenarios {
namespace {

using commands::bind;
using commands::Kind;
using commands::Row;

// The event goes out whatever the actions did; only an unknown id sends none.
std::expected<std::vector<std::string>, std::string> run_scenario(shell::App& app,
                                                                  std::string_view id) {
  auto failures = apply_stored_scenario(id);
  if (failures) emit_settings_changed(app);
  return failures;
}

constexpr Row rows[] = {
    Row{"run_scenario", Kind::task, bind<&run_scenario, "id">},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::scenarios
