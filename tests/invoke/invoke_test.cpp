// lumivane-invoke as a process: its line format, which every process test relies on.
#include "tests/common/invoke.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/store/store.hpp"
#include "tests/common/temp_home.hpp"

namespace {

using lumivane::testing::InvokeRun;

// Passes no home folder, so the process runs under the test's own HOME, unlike the tests below
// that pass a TempDir path as the third argument.
InvokeRun invoke(const std::vector<std::string>& args, const std::string& input = "") {
  return lumivane::testing::run_invoke(args, input);
}

// The one reply a call gets when this edition lacks the command; clean_temp and set_brightness
// both get it below, and clean_temp gets it even with the array [1,2] as arguments.
const std::string other_edition_only =
    "err \"Fonction disponible uniquement sous Windows (pas encore sur Mac)\"\n";

TEST(LumivaneInvoke, AnswersCallsFromStandardInputInOrder) {
  // Each line is a command name, optionally followed by a space and JSON arguments, and each is
  // answered before the next is read.
  const auto run = invoke({},
                          "ui_ready\n"
                          "nope_nope {\"a\":1}\n"
                          "\n"
                          "clean_temp [1,2]\n"
                          "show_main_window {\"view\":\"windows\"}\n"
                          "show_main_window {\"view\":5}\n"
                          "set_brightness\n");
  EXPECT_EQ(run.status, 0);
  // Seven input lines give six answers: the blank line gives none. show_main_window writes its
  // event line before its own ok. A view given as the number 5 fails argument parsing with the
  // serde-style text spelled out here.
  EXPECT_EQ(run.out,
            "ok null\n"
            "err \"Command nope_nope not found\"\n" +
                other_edition_only +
                "event open-view \"windows\"\n"
                "ok null\n"
                "err \"invalid args `view` for command `show_main_window`: invalid type: integer "
                "`5`, expected a string\"\n" +
                other_edition_only);
}

TEST(LumivaneInvoke, AnswersCallsFromItsCommandLine) {
  // On the command line, arguments come in name/JSON pairs, and an empty JSON string counts as no
  // arguments. The pairs are answered in the order given.
  const auto run = invoke({"clean_temp", "{}", "ui_ready", ""});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, other_edition_only + "ok null\n");
}

// Traced: \xFF and the lone lead byte \xC3 before b each become one U+FFFD. The unfinished
// sequence \xE2\x82 becomes a single U+FFFD, giving three replacements in the echoed name.
TEST(LumivaneInvoke, WritesANameThatIsNotUtf8WithReplacementCharacters) {
  const auto run = invoke({},
                          "a\xFF\xC3"
                          "b\xE2\x82\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "err \"Command a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b\xEF\xBF\xBD not found\"\n");
}

// Only one process writes a settings folder; the tool refuses to run beside its owner.
TEST(LumivaneInvoke, RefusesToRunWhileAnotherProcessOwnsTheSettings) {
  // The temporary folder serves as HOME for both the owner and the process, so they point at the
  // same data path.
  lumivane::testing::TempDir home;
  {
    lumivane::StoreOptions options;
    options.data_path = home.path() / "Library/Application Support/Lumivane/Lumivane.data";
    // The owner lives only until the closing brace, so the second run below finds the folder free.
    lumivane::SettingsStore owner(std::move(options));
    const auto run =
        lumivane::testing::run_invoke({}, "save_settings {\"settings\":{}}\n", home.path());
    // Exit status 1 comes with no line at all, not even an err answer for the queued call.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
  }
  // Once the owner has been destroyed, the same home is usable again.
  const auto run = lumivane::testing::run_invoke({"get_settings", "{}"}, "", home.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("ok {")) << run.out;
}

// A FIFO in place of the data file: start-up reads nothing and does not wait for a writer.
TEST(LumivaneInvoke, StartsWithTheDefaultsWhenTheDataFileIsAFifo) {
  lumivane::testing::TempDir home;
  const auto folder = home.path() / "Library/Application Support/Lumivane";
  std::filesystem::create_directories(folder);
  // Opening a FIFO for reading would block until a writer appeared, so this run finishing with
  // status 0 shows that start-up skipped it.
  ASSERT_EQ(::mkfifo((folder / "Lumivane.data").c_str(), 0600), 0);
  const auto run = lumivane::testing::run_invoke({"get_settings", "{}"}, "", home.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("ok {\"version\":1,")) << run.out;
}

TEST(LumivaneInvoke, PlatformInfo) {
  const auto run = invoke({"platform_info", "{}"});
  EXPECT_EQ(run.status, 0);
  // dataPath is built from the test's HOME, because invoke passes no home of its own.
  EXPECT_EQ(run.out, "ok {\"supported\":true,\"os\":\"macos\",\"dataPath\":\"" +
                         std::string(std::getenv("HOME")) +
                         "/Library/Application Support/Lumivane/Lumivane.data\","
                         "\"storageError\":null,\"version\":\"1.3.1\"}\n");
}

TEST(LumivaneInvoke, CallsFromAnIdentificationWindow) {
  // The --window flag comes before any calls. ui_ready is refused for this window, while
  // platform_info with no JSON after the name still gets an ok answer.
  const auto run = invoke({"--window", "ident-1"}, "ui_ready\nplatform_info\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(
      "err \"Command ui_ready is not allowed from an identification window\"\nok {"))
      << run.out;
}

TEST(LumivaneInvoke, ArgumentsTheReaderRefuses) {
  // Three calls are sent: one with unterminated JSON, one with 200 nested brackets, then a plain
  // one. The first two get err lines and the last still answers ok, so a refused reader does not
  // end the process.
  const auto run = invoke({}, "ui_ready {\nui_ready " + std::string(200, '[') + "\nui_ready\n");
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string line;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.starts_with("err \"")) << line;
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "ok null");
}

TEST(LumivaneInvoke, WritesPendingSettingsAtTheEnd) {
  const std::string data =
      std::string(std::getenv("HOME")) + "/Library/Application Support/Lumivane/Lumivane.data";
  // Removes this HOME's data file so that the file check at the end can only pass from this run's
  // write. A missing file makes std::remove fail harmlessly.
  std::remove(data.c_str());
  // The writer would wait 1.5 s; the exit work writes at once.
  const auto run = invoke(
      {"save_settings", R"({"settings":{"general":{"theme":"dark"}}})", "get_settings", "{}"});
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string saved, read;
  ASSERT_TRUE(std::getline(lines, saved));
  ASSERT_TRUE(std::getline(lines, read));
  EXPECT_TRUE(saved.starts_with("ok {\"version\":1,")) << saved;
  EXPECT_NE(saved.find(R"("theme":"dark")"), std::string::npos) << saved;
  // get_settings answers exactly what save_settings answered.
  EXPECT_EQ(read, saved);
  std::stringstream file;
  // The file holds the theme once the process has exited.
  file << std::ifstream(data, std::ios::binary).rdbuf();
  EXPECT_NE(file.str().find(R"("theme":"dark")"), std::string::npos);
}

// An odd number of command-line words cannot form name/JSON pairs and exits with status 2.
TEST(LumivaneInvoke, OddCommandLineIsAUsageError) { EXPECT_EQ(invoke({"ui_ready"}).status, 2); }

}  // namespace
