/*
 * A guard destroyed while an exception propagates poisons the value for good, yet still unlocks it
 * and keeps the changes made. An exception thrown and caught inside the guard's lifetime leaves
 * the value unpoisoned.
 */
#include "foundation/support/poisonable.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace lumivane {
namespace {

TEST(Poisonable, AnExceptionThroughAHolderPoisonsForGood) {
  Poisonable<std::string> value("a");
  {
    auto guard = value.lock();
    EXPECT_FALSE(guard.poisoned());
    *guard += "b";
  }
  EXPECT_FALSE(value.poisoned());
  try {
    auto guard = value.lock();
    *guard += "c";
    throw std::runtime_error("fails while holding");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(value.poisoned());
  auto guard = value.lock();  // the mutex was released all the same
  EXPECT_TRUE(guard.poisoned());
  EXPECT_EQ(*guard, "abc");
}

TEST(Poisonable, ACaughtExceptionInsideTheHolderDoesNotPoison) {
  Poisonable<int> value(1);
  {
    auto guard = value.lock();
    try {
      throw 1;
    } catch (int) {
    }
  }
  EXPECT_FALSE(value.poisoned());
}

}  // namespace
}  // namespace lumivane
