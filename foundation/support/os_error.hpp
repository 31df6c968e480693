// The system's text for an error number, as every failure message that ends with one writes it.
#pragma once

#include <string>

namespace lumivane {

// "No such file or directory (os error 2)"
std::string os_error_text(int error_number);

// The same for the calling thread's errno.
std::string last_os_error_text();

}  // namespace lumivane
