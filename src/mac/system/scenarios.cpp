#include "mac/system/scenarios.hpp"

namespace lumivane::system {

// Placeholder until the scenarios land: nothing is applied, and that is said.
std::vector<std::string> apply_scenario_actions(const Scenario& /*scenario*/) {
  return {"Fonction pas encore disponible"};
}

}  // namespace lumivane::system
