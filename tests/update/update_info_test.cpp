/*
 * Checks that serialize_update_info writes the five fields in one fixed key order and escapes the
 * quotes and the newline inside the notes.
 */
#include <gtest/gtest.h>

#include "src/update/update_check.hpp"

namespace lumivane::update {
namespace {

TEST(UpdateInfo, WrittenInTheInterfaceKeyOrderWithANullDate) {
  UpdateInfo info{"1.3.1", "1.4.0", "Corrections \"mineures\"\n", "2025-01-31", "https://x/y"};
  EXPECT_EQ(serialize_update_info(info),
            R"({"current":"1.3.1","version":"1.4.0","notes":"Corrections \"mineures\"\n",)"
            R"("date":"2025-01-31","pageUrl":"https://x/y"})");
  // Clearing the optional date must turn only that field into null while the other keys keep their
  // place.
  info.date.reset();
  EXPECT_EQ(serialize_update_info(info),
            R"({"current":"1.3.1","version":"1.4.0","notes":"Corrections \"mineures\"\n",)"
            R"("date":null,"pageUrl":"https://x/y"})");
}

}  // namespace
}  // namespace lumivane::update
