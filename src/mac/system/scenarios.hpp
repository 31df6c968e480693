// Scenarios: several settings applied at once.
#pragma once

#include <string>
#include <vector>

#include "store/settings.hpp"

namespace lumivane::system {

// Applies the scenario's actions in their fixed order; answers one French text per failed
// action ("Thème : …"), empty when every action succeeded. Never fails as a whole.
std::vector<std::string> apply_scenario_actions(const Scenario& scenario);

}  // namespace lumivane::system
