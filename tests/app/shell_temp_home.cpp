// Every test of this program runs under a fresh temporary HOME, never the real one.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A death test's child runs the program again: it keeps its parent's folder.
const bool home_is_temporary = [] {
  if (const char* inherited = std::getenv("LUMIVANE_APP_TEST_HOME")) {
    ::setenv("HOME", inherited, 1);
    return true;
  }
  std::string folder = "/tmp/lumivane-app-test-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("LUMIVANE_APP_TEST_HOME", folder.c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("XDG_CACHE_HOME");
  return true;
}();

}  // namespace
