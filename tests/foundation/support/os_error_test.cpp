/*
 * Checks that os_error_text appends the errno number in parentheses to the system message, even
 * for numbers the system cannot name.
 */
#include "foundation/support/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace lumivane {
namespace {

TEST(OsErrorText, EndsWithTheNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(OsErrorText, UnknownNumberStillNamesIt) {
  EXPECT_EQ(os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

}  // namespace
}  // namespace lumivane
