// The shell's own operations that the script bridge answers ("shell:NAME" messages).
#pragma once

#include <string_view>

namespace lumivane::shell::gtk {

// Whether the window with this label may call the operation: the operation has a row in the
// bridge's table and the label holds the grant that row names.
bool operation_allowed(std::string_view operation, std::string_view label);

}  // namespace lumivane::shell::gtk
