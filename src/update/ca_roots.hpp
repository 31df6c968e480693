// The trusted roots built into the program at build time (from Debian's CA bundle): the only
// certificates the agent trusts; the system's store is never read.
#pragma once

#include <span>
#include <string_view>

namespace lumivane::update {

// PEM certificates, in pieces that together make the bundle.
std::span<const std::string_view> built_in_roots();

}  // namespace lumivane::update
