/*
 * Checks home_folder. It takes HOME when that is set, non-empty and valid UTF-8, and otherwise the
 * home directory the user database holds for the current uid.
 */
#include "foundation/support/home.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/common/temp_home.hpp"

namespace lumivane {
namespace {

// Restores HOME after each case.
class HomeFolder : public ::testing::Test {
 protected:
  // pw_dir is copied into a string at once, because getpwuid returns storage that later calls may
  // overwrite.
  static std::string from_user_database() { return ::getpwuid(::getuid())->pw_dir; }

 private:
  testing::ScopedHome saved_;
};

TEST_F(HomeFolder, TakesHomeWhenSet) {
  ::setenv("HOME", "/tmp/somewhere", 1);
  EXPECT_EQ(home_folder(), "/tmp/somewhere");
}

TEST_F(HomeFolder, FallsBackToTheUserDatabaseWhenUnsetEmptyOrNotUtf8) {
  ::unsetenv("HOME");
  EXPECT_EQ(home_folder(), from_user_database());
  ::setenv("HOME", "", 1);
  EXPECT_EQ(home_folder(), from_user_database());
  EXPECT_TRUE(home_folder().is_absolute());
  // None of these values is valid UTF-8, so each one falls back.
  for (const char* bad : {"/tmp/caf\xe9", "/tmp/\xc3", "/tmp/\xed\xa0\x80"}) {
    ::setenv("HOME", bad, 1);
    EXPECT_EQ(home_folder(), from_user_database()) << bad;
  }
  ::setenv("HOME", "/tmp/caf\xc3\xa9", 1);
  // A valid UTF-8 value is kept byte for byte.
  EXPECT_EQ(home_folder(), "/tmp/caf\xc3\xa9");
}

}  // namespace
}  // namespace lumivane
