// The login item that starts the program when the user logs in.
#pragma once

#include <expected>
#include <string>

namespace lumivane {

// Installs (on) or removes (off) the login item.
std::expected<void, std::string> set_login_item(bool on);

}  // namespace lumivane
