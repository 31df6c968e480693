#include "foundation/support/home.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "foundation/support/utf8.hpp"

namespace lumivane {

namespace {

std::filesystem::path home_from_user_database() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return {};
  return found->pw_dir;
}

}  // namespace

std::filesystem::path home_folder() {
  // A HOME that is not text names no folder the program could show or store.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    if (const std::string_view text(home); lossy_utf8(text) == text) return home;
  }
  return home_from_user_database();
}

}  // namespace lumivane
