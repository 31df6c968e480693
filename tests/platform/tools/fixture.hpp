// A temporary HOME holding a fresh emulated Mac, and the way to run its tools.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/process/runner.hpp"
#include "foundation/process/spawn.hpp"
#include "platform/mac/attach.hpp"
#include "platform/mac/machine.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane::tools {

using Result = std::expected<std::string, std::string>;

// Readable in failure messages, unlike std::expected.
inline std::string show(const Result& result) {
  return result ? "ok: " + *result : "failed: " + result.error();
}
inline std::string ok(std::string text) { return show(Result(std::move(text))); }
inline std::string failed(std::string text) { return show(std::unexpected(std::move(text))); }

// osascript's answer, with a refused Automation permission told apart.
inline std::string show(const std::expected<std::string, ScriptFailure>& result) {
  if (result) return show(Result(*result));
  return result.error().automation_refused ? "refused: " + result.error().text
                                           : show(std::unexpected(result.error().text));
}

// The AppleScript string the program builds for a path: backslashes doubled, then quotes
// escaped, between quotes.
inline std::string applescript_literal(std::string_view path) {
  std::string text = "\"";
  for (char c : path) {
    if (c == '\\')
      text += "\\\\";
    else if (c == '"')
      text += "\\\"";
    else
      text += c;
  }
  return text + "\"";
}

class ToolsTest : public ::testing::Test {
 protected:
  // The state as the tools left it.
  static mac::machine::Document state() {
    auto doc = mac::machine::snapshot();
    EXPECT_TRUE(doc) << doc.error();
    return doc ? **doc : mac::machine::Document();
  }

  static Result emulated_mac(const std::vector<std::string>& args) {
    static const auto program =
        std::filesystem::canonical(mac::tools_folder()).parent_path() / "emulated-mac";
    return run_program(program.string(), args);
  }

  // The arguments of every logged run of `tool`, oldest first.
  static std::vector<std::vector<std::string>> logged(const std::string& tool) {
    std::vector<std::vector<std::string>> runs;
    for (const auto& entry : mac::machine::read_log()) {
      if (entry.value("tool", "") == tool) runs.push_back(entry["args"]);
    }
    return runs;
  }

  const testing::TempHome home_{"lumivane-tools"};
};

}  // namespace lumivane::tools
