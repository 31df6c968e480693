// A temporary HOME for one test, so the emulated Mac's state never touches the real one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/mac/machine.hpp"

namespace lumivane::mac::testing {

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_ = home;
    std::string pattern = (std::filesystem::temp_directory_path() / "mac-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
  }

  void TearDown() override {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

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

  std::filesystem::path home_;

 private:
  std::optional<std::string> saved_;
};

}  // namespace lumivane::mac::testing
