// The command table: which names are handled, and the rows this layer supplies.
#include "src/commands/table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "src/commands/dispatch.hpp"
#include "tests/common/calls.hpp"

namespace lumivane::commands {
namespace {

// A row's name is checked while the program is built (refused_at_build.cpp shows the refusal).
static_assert(valid_name("ui_ready") && valid_name("restore_layout_profile"));
static_assert(!valid_name("ui_read") && !valid_name("restore_layout_profiles"));
static_assert(!valid_name("Ui_ready") && !valid_name("ui-ready") && !valid_name("ui_ready2"));

TEST(CommandTable, EveryRowIsFoundByItsNameAndNoOther) {
  std::set<std::string_view> names;
  for (const Row* row : all_rows()) {
    EXPECT_TRUE(names.insert(row->name).second) << row->name;
    const std::string copy(row->name);  // another buffer: bytes matter, not addresses
    EXPECT_EQ(find_command(copy), row) << row->name;
  }
  // This layer's own rows: 3 built-in, 5 settings, 30 Windows-edition.
  EXPECT_GE(names.size(), 38u);
}

TEST(CommandTable, KindsOfThisLayersRows) {
  const struct {
    std::string_view name;
    Kind kind;
  } cases[] = {
      {"ui_ready", Kind::at_once},         {"platform_info", Kind::at_once},
      {"show_main_window", Kind::at_once}, {"get_settings", Kind::at_once},
      {"save_settings", Kind::at_once},    {"export_settings", Kind::at_once},
      {"import_settings", Kind::task},     {"reset_settings", Kind::task},
      {"clean_temp", Kind::task},          {"restore_layout_profile", Kind::task},
  };
  for (const auto& c : cases) {
    const Row* row = find_command(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->kind, c.kind) << c.name;
  }
}

TEST(CommandTable, NamesNotHandled) {
  const std::string_view names[] = {
      "UI_READY",   // case counts
      "ui_ready ",  // nothing is trimmed
      " ui_ready",
      "ui_read",  // one letter short
      "ui_readyy",
      "",                         // empty
      "ui",                       // shorter than any name
      "abcdefghijklmnopqrst",     // 20 bytes: no name has that length
      "abcdefghijklmnopqrstu",    // 21
      "restore_layout_profiles",  // 23: longer than any name
      std::string_view("ui_ready\0", 9),
  };
  shell::FakeApp app;
  for (auto name : names) {
    EXPECT_EQ(find_command(name), nullptr) << name;
    auto answers = std::make_shared<testing::Answers>();
    auto call = testing::make_call(app, name, nlohmann::json::object(), answers);
    EXPECT_FALSE(invoke_handler(call)) << name;
    EXPECT_TRUE(call.reply.pending()) << "the call stays with the shell";
  }
}

TEST(CommandTable, TheShellRejectsAnUnknownNameWithTheNotFoundText) {
  shell::Hooks hooks;
  hooks.invoke = invoke_handler;
  shell::FakeApp app(std::move(hooks));
  auto answers = std::make_shared<testing::Answers>();
  app.invoke(testing::make_call(app, "Ui_ready", nlohmann::json::object(), answers));
  ASSERT_TRUE(answers->wait());
  EXPECT_FALSE(answers->ok);
  EXPECT_EQ(answers->text, "Command Ui_ready not found");
}

}  // namespace
}  // namespace lumivane::commands
