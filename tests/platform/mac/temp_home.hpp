// A temporary HOME for one test, so the emulated Mac's state never touches the real one.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/mac/machine.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane::mac::testing {

class TempHome : public ::testing::Test {
 protected:
  // Changes the state, failing the test when the state cannot be written.
  static void change(const std::function<void(machine::Document&)>& edit) {
    auto done = machine::update(edit);
    ASSERT_TRUE(done) << done.error();
  }

  static machine::Document state() {
    auto snap = machine::snapshot();
    EXPECT_TRUE(snap) << (snap ? "" : snap.error());
    return snap ? **snap : machine::Document();
  }

  const lumivane::testing::TempHome home_{"mac-test"};
};

}  // namespace lumivane::mac::testing
