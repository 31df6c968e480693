#include "app/login_item.hpp"

#include <cerrno>

#include "support/os_error.hpp"

namespace lumivane {

// Placeholder until the login item lands: nothing is written, and installing says so.
std::expected<void, std::string> set_login_item(bool on) {
  if (!on) return {};
  return std::unexpected("Ouverture au démarrage impossible : " + os_error_text(ENOSYS));
}

}  // namespace lumivane
