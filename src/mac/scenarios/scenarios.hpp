// Scenarios: several settings applied at once, by the interface or by a scenario's shortcut.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "src/store/settings.hpp"

namespace lumivane::scenarios {

// Applies dark mode, the default output, its volume and keep-awake, in that order, each step
// whatever the others did; answers one French text per failed action ("Thème : …"), empty when
// every action succeeded. The other actions belong to the Windows edition and do nothing.
std::vector<std::string> apply_scenario_actions(const Scenario& scenario);

// Applies the first stored scenario whose id is `id` byte for byte and answers its texts;
// "Scénario introuvable" with nothing applied when none has it. No settings lock is held while
// the actions run.
std::expected<std::vector<std::string>, std::string> apply_stored_scenario(std::string_view id);

}  // namespace lumivane::scenarios
