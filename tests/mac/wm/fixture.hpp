// Tests of window management: one temporary HOME for the process (the emulated Mac and the
// settings store live under it), a fresh seeded Mac for each test, and the fake shell stored as
// the application handle, so main-thread queries made on the test's thread run at once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/mac/machine.hpp"
#include "platform/shell/fake/fake_app.hpp"

namespace lumivane::wm::testing {

// The process's fake shell, stored as the application handle on first use.
shell::FakeApp& fake_app();

class MacTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Every Accessibility element and value made by the test has been released.
  void TearDown() override;

  static void change(const std::function<void(mac::machine::Document&)>& edit);
  static mac::machine::Document state();
  static void add_fault(mac::machine::Document fault);
  // The frame of a window of an application in the machine state: {x, y, w, h}.
  static nlohmann::json window(std::int64_t pid, std::int64_t window_id);
  static void set_gap(std::uint32_t gap);
  static void reset_settings();  // the defaults: gap 8, window shortcuts on, no scenario

 private:
  std::int64_t live_before_ = 0;
};

}  // namespace lumivane::wm::testing
