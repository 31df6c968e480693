#include "mac/commands/keep_awake.hpp"

namespace lumivane {

// Placeholder until keep-awake lands: no child is started or stopped.
void keep_awake(bool /*on*/) {}

}  // namespace lumivane
