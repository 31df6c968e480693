/*
 * Tests the AppleScript statement parser. Every path escaped by applescript_literal must parse
 * back to exactly the same text. Keywords match whatever their case, while quoted text and desktop
 * numbers are captured as written. Input that is not one accepted statement fails, and the error
 * gives the character range of the word where reading stopped and a message.
 */
#include "platform/tools/applescript.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tests/platform/tools/fixture.hpp"

namespace lumivane::tools::applescript {
namespace {

TEST(AppleScript, AnyEscapedPathReadsBackExactly) {
  // The fixed seed 7 makes the 2000 random paths the same on every run. The alphabet mixes quotes,
  // backslashes, line breaks, tabs, script punctuation and a non-ASCII letter.
  std::mt19937 random(7);
  const std::string alphabet = "ab \"\\\n\t;(){}*-$`'é/";
  for (int round = 0; round < 2000; ++round) {
    std::string path;
    // Lengths run from 0 to 23, so the empty path is tried too.
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) path += alphabet[random() % alphabet.size()];
    const auto statement =
        parse("tell application \"System Events\" to tell every desktop to set picture to " +
              applescript_literal(path));
    ASSERT_TRUE(statement) << path << ": " << statement.error().message;
    EXPECT_EQ(statement->action, Action::set_every_desktop_picture);
    EXPECT_EQ(statement->text, path);
  }
}

TEST(AppleScript, ReadsWordsWithoutRegardToCaseAndCapturesValues) {
  auto statement = parse(
      "TELL application \"system events\" to Tell Desktop 12 to set picture "
      "to \"/p.png\"\n");
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->action, Action::set_desktop_picture);
  EXPECT_EQ(statement->desktop, 12);
  EXPECT_EQ(statement->application, "system events");

  statement = parse(
      "tell application \"System Events\" to keystroke \"q\" using {control down, "
      "command down}");
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->modifiers, (std::vector<std::string>{"control", "command"}));
}

TEST(AppleScript, ReportsWhereTheScriptStopsMakingSense) {
  const auto error = parse("tell application \"System Events\" to delete every file");
  ASSERT_FALSE(error);
  // The prefix tell application "System Events" to is 36 characters long, so the unexpected
  // six-letter word spans 36 to 42.
  EXPECT_EQ(error.error().begin, 36u);  // "delete"
  EXPECT_EQ(error.error().end, 42u);
  EXPECT_EQ(error.error().message, "Expected end of line, etc. but found identifier. (-2741)");
  // A desktop number too large to hold is refused, as is a second statement after a line break or
  // a trailing comment.
  EXPECT_FALSE(
      parse("tell application \"System Events\" to tell desktop 99999999999999 to set "
            "picture to \"/p\""));
  EXPECT_FALSE(parse("tell application \"System Events\" to log out\nlog out"));
  EXPECT_FALSE(parse("tell application \"System Events\" to log out -- comment"));
}

}  // namespace
}  // namespace lumivane::tools::applescript
