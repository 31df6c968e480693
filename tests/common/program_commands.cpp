// Linked into a test program, installs the program's command table and settings side effects
// before the first test, as both programs do before their first command.
#include <gtest/gtest.h>

#include "src/app/compose.hpp"

namespace {

class ProgramCommands : public ::testing::Environment {
 public:
  void SetUp() override { lumivane::app::compose_application(); }
};

[[maybe_unused]] const auto* const program_commands =
    ::testing::AddGlobalTestEnvironment(new ProgramCommands);

}  // namespace
