#include "src/mac/scenarios/commands.hpp"

#include <string>
#include <utility>

#include "foundation/json/record.hpp"
#include "src/commands/bind.hpp"
#include "src/mac/scenarios/scenarios.hpp"
#include "src/store/settings_changed.hpp"

namespace lumivane::scenarios {
namespace {

using commands::bind;
using commands::Kind;
using commands::Outcome;
using commands::Row;

// The event goes out whatever the actions did; only an unknown id sends none.
Outcome run_scenario(shell::App& app, const std::string& id) {
  auto failures = apply_stored_scenario(id);
  if (!failures) return std::unexpected(std::move(failures.error()));
  emit_settings_changed(app);
  return json::to_text(*failures);
}

constexpr Row rows[] = {
    Row{"run_scenario", Kind::task, bind<&run_scenario, "id">},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::scenarios
