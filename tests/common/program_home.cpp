// The whole test program runs under one temporary HOME, made before the first test and
// removed after the last. A death test's child runs the program again and keeps its parent's
// folder. The per-user runtime and cache folders are forgotten too.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* inherited_variable = "LUMIVANE_TEST_HOME";

class ProgramHome : public ::testing::Environment {
 public:
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    if (const char* inherited = std::getenv(inherited_variable)) {
      ::setenv("HOME", inherited, 1);
      return;
    }
    std::string folder =
        (std::filesystem::temp_directory_path() / "lumivane-test-home-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv(inherited_variable, folder.c_str(), 1);
    owned_ = folder;
  }

  void TearDown() override {
    if (owned_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(owned_, ignored);
  }

 private:
  std::filesystem::path owned_;  // empty in a death test's child: the parent removes it
};

[[maybe_unused]] const auto* const program_home =
    ::testing::AddGlobalTestEnvironment(new ProgramHome);

}  // namespace
