#include "mac/system/keep_awake.hpp"

namespace lumivane::system {

// Placeholder until keep-awake lands: no child is started or stopped.
void keep_awake(bool /*on*/) {}

}  // namespace lumivane::system
