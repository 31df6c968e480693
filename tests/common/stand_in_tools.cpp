// Linked into a test program that runs the macOS tools in process, routes them to the stand-ins
// beside it before the first test, as the composition roots do when they attach the emulated Mac.
#include <gtest/gtest.h>

#include "platform/mac/attach.hpp"

namespace {

class StandInTools : public ::testing::Environment {
 public:
  void SetUp() override { lumivane::mac::route_tools(); }
};

[[maybe_unused]] const auto* const stand_in_tools =
    ::testing::AddGlobalTestEnvironment(new StandInTools);

}  // namespace
