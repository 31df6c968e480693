// Every test program of this folder runs under a fresh temporary HOME, never the real one.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const bool home_is_temporary = [] {
  std::string folder = "/tmp/lumivane-commands-test-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  ::setenv("HOME", folder.c_str(), 1);
  return true;
}();

}  // namespace
