/*
 * Exercises run_program and the lower-level spawn_program. On exit 0, run_program answers the
 * child's trimmed standard output. On any failure, including death by a signal, it answers trimmed
 * standard error, or the program name followed by "a échoué" when that is blank. Start failures
 * read as the program name, the OS error text and its number. A parameterized table covers
 * outcomes, encoding, trimming, argument passing and large output. Separate tests cover NUL bytes,
 * permissions, the routing folder, inherited descriptors, background reaping and concurrent calls.
 */
#include "foundation/process/runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

#include "foundation/process/spawn.hpp"

namespace lumivane {
namespace {

using Result = std::expected<std::string, std::string>;

// These two build each side of the expected column.
Result ok(std::string text) { return text; }
Result failed(std::string text) { return std::unexpected(std::move(text)); }

// Readable in a failure message, unlike std::expected.
std::string show(const Result& result) {
  return result ? "ok: " + *result : "failed: " + result.error();
}

// One table row. name labels the instantiated test, program and args go to run_program unchanged,
// and expected is compared through show.
struct RunnerCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  Result expected;
};

// Names the case in test names and failures, instead of dumping its bytes.
void PrintTo(const RunnerCase& c, std::ostream* out) { *out << c.name; }

class RunnerTable : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerTable, AnswersTheOutcome) {
  const RunnerCase& c = GetParam();
  // Comparing the show texts makes a mismatch print both outcomes in words.
  EXPECT_EQ(show(run_program(c.program, c.args)), show(c.expected));
}

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// In FailureWithOnlyStandardOutput, standard output is ignored once the exit code is non-zero. The
// two megabyte cases write far more than a pipe buffer holds on each stream, so a call finishes
// only if both streams are read while the child is still writing.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunnerTable,
    ::testing::Values(
        RunnerCase{
            "ExitZeroWithPaddedOutput", "sh", {"-c", "printf ' \\t15.5\\r\\n  '"}, ok("15.5")},
        RunnerCase{"ExitZeroWithNothing", "sh", {"-c", "exit 0"}, ok("")},
        RunnerCase{"FailureWithOnlyStandardOutput",
                   "sh",
                   {"-c", "echo 'not this'; exit 1"},
                   failed("sh a échoué")},
        RunnerCase{
            "FailureWithStandardErrorAndLineFeed",
            "sh",
            {"-c", "echo ignored; echo 'The domain/default pair does not exist' >&2; exit 1"},
            failed("The domain/default pair does not exist")},
        RunnerCase{"FailureWithBlankStandardError",
                   "sh",
                   {"-c", "printf ' \\n\\t' >&2; exit 4"},
                   failed("sh a échoué")},
        RunnerCase{"MissingProgram",
                   "lumivane-no-such-program",
                   {},
                   failed("lumivane-no-such-program : No such file or directory (os error 2)")},
        RunnerCase{"MissingPath",
                   "/nonexistent/tool",
                   {},
                   failed("/nonexistent/tool : No such file or directory (os error 2)")},
        RunnerCase{"KilledBySignal", "sh", {"-c", "echo out; kill -9 $$"}, failed("sh a échoué")},
        RunnerCase{"KilledBySignalAfterAMessage",
                   "sh",
                   {"-c", "echo 'about to go' >&2; kill -TERM $$"},
                   failed("about to go")},
        RunnerCase{"InvalidUtf8IsReplaced",
                   "sh",
                   {"-c", "printf 'a\\377b\\300\\257c\\342\\202'"},
                   ok("a\uFFFDb\uFFFD\uFFFDc\uFFFD")},
        RunnerCase{"NonAsciiWhiteSpaceIsTrimmed",
                   "sh",
                   {"-c", "printf '\\302\\240\\342\\200\\203x y\\343\\200\\200\\302\\205'"},
                   ok("x y")},
        RunnerCase{"ZeroWidthNoBreakSpaceIsNotWhiteSpace",
                   "sh",
                   {"-c", "printf '\\357\\273\\277x'"},
                   ok("\uFEFFx")},
        RunnerCase{"InputIsTheNullDevice",
                   "sh",
                   {"-c", "if read line; then echo read; else echo end; fi"},
                   ok("end")},
        RunnerCase{"ArgumentsReachTheProgramUnchanged",
                   "printf",
                   {"[%s]", "a b", "$(echo x)", "\"q'\\", "two\nlines", "*", ""},
                   ok("[a b][$(echo x)][\"q'\\][two\nlines][*][]")},
        RunnerCase{"MegabyteOnBothStreamsSucceeds",
                   "sh",
                   {"-c",
                    "head -c 1048576 /dev/zero | tr '\\0' a; head -c 1048576 /dev/zero | tr '\\0' "
                    "b >&2"},
                   ok(repeated('a', 1 << 20))},
        RunnerCase{"MegabyteOnBothStreamsFails",
                   "sh",
                   {"-c",
                    "head -c 1048576 /dev/zero | tr '\\0' b >&2; head -c 1048576 /dev/zero | tr "
                    "'\\0' a; exit 2"},
                   failed(repeated('b', 1 << 20))}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Runner, LongArgumentPassesAsOne) {
  const std::string text(100000, 'x');  // Linux limits one argument to 128 KiB
  EXPECT_EQ(show(run_program("printf", {"%s", text})), show(ok(text)));
  // 200000 bytes is over the one-argument limit, so exec fails with E2BIG (7), and the call
  // reports it like any start failure.
  EXPECT_EQ(show(run_program("printf", {std::string(200000, 'x')})),
            show(failed("printf : Argument list too long (os error 7)")));
}

// A NUL would hand the child a shorter text than the caller meant: nothing starts.
TEST(Runner, ArgumentHoldingNulStartsNothing) {
  const auto marker = std::filesystem::temp_directory_path() /
                      ("lumivane-runner-nul-" + std::to_string(::getpid()));
  const std::string touch = "touch " + marker.string();
  // Had the argument been cut at the NUL, the shell would still have run the touch, so the absent
  // marker at the end shows that nothing started.
  EXPECT_EQ(show(run_program("sh", {"-c", touch + std::string("\0", 1) + "; rm -rf /x"})),
            show(failed("sh : Invalid argument (os error 22)")));
  // A NUL in the program name is refused the same way, and the error echoes the name with its NUL.
  EXPECT_EQ(show(run_program(std::string("sh\0", 3), {"-c", touch})),
            show(failed(std::string("sh\0", 3) + " : Invalid argument (os error 22)")));
  // spawn_program answers the raw errno value instead of a text.
  EXPECT_EQ(spawn_program("sh", {"-c", touch, std::string("a\0b", 3)}).error(), EINVAL);
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The file is removed in any case, so a failed run leaves nothing behind.
  std::filesystem::remove(marker);
}

TEST(Runner, ProgramThatIsNotExecutable) {
  const auto file =
      std::filesystem::temp_directory_path() / ("lumivane-runner-" + std::to_string(::getpid()));
  // The file has a shebang, but mode 0644 has no execute bit, so the start fails with EACCES (13)
  // instead of running sh.
  std::ofstream(file) << "#!/bin/sh\n";
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(show(run_program(file.string(), {})),
            show(failed(file.string() + " : Permission denied (os error 13)")));
  std::filesystem::remove(file);
}

TEST(Runner, RoutedNamesComeFromTheRoutingFolderOnly) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("lumivane-routing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "defaults") << "#!/bin/sh\necho stand-in\n";
  ::chmod((folder / "defaults").c_str(), 0755);
  // Names in only_there resolve only inside folder. Other names, such as sh, still come from the
  // PATH. The routing is process-wide, so it is cleared before the test ends.
  set_program_routing({.folder = folder, .only_there = {"defaults", "killall", "id"}});

  EXPECT_EQ(find_program("defaults").value_or(""), folder / "defaults");
  EXPECT_EQ(show(run_program("defaults", {})), show(ok("stand-in")));
  // Linux has its own killall and id; a name kept to the folder never comes from the PATH.
  for (const char* name : {"killall", "id"}) {
    const auto found = find_program(name);
    // A success maps to 0, so it fails the expectation rather than passing silently.
    EXPECT_EQ(found ? 0 : found.error(), ENOENT) << name;
  }
  EXPECT_EQ(find_program("sh").value_or(""), "/usr/bin/sh");

  // With the routing cleared, id is found on the PATH again.
  set_program_routing({});
  EXPECT_EQ(find_program("id").value_or(""), "/usr/bin/id");
  std::filesystem::remove_all(folder);
}

// The table holds near misses: 1743 without its minus sign, a lowercase phrase, a plain apostrophe
// and the generic failure text all answer false.
TEST(Osascript, RefusalMarkersTellTheAutomationRefusalApart) {
  const std::pair<std::string, bool> cases[] = {
      {"117:130: execution error: Not allowed to send Apple events. (-1743)", true},
      {"Not authorized to send Apple events to System Events.", true},
      {"« Lumivane » n’est pas autorisé à envoyer des événements", true},
      {"n'est pas autorisé", false},  // a plain apostrophe is not the marker
      {"not authorized (1743)", false},
      {"osascript a échoué", false},
  };
  for (const auto& [text, refused] : cases) EXPECT_EQ(automation_refused(text), refused) << text;
}

TEST(Spawn, ChildHoldsNoDescriptorOfTheParent) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // deliberately without close-on-exec
  auto child = spawn_program("sleep", {"600"});
  ASSERT_TRUE(child);
  ::close(ends[1]);
  char byte;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);  // the end: nobody else holds the write side
  ::close(ends[0]);
  // wait answers the raw status, which is decoded with the wait macros.
  child->kill(SIGKILL);
  const auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGKILL);
  EXPECT_FALSE(child->running());
  child->kill(SIGKILL);  // harmless once reaped
}

TEST(Spawn, DroppedChildIsReapedInTheBackground) {
  // The ChildProcess leaves scope without being waited on. The loop below then polls for up to 600
  // × 50 ms = 30 s for its pid to vanish.
  pid_t pid = -1;
  {
    auto child = spawn_program("true", {});
    ASSERT_TRUE(child);
    pid = child->pid();
  }
  bool reaped = false;
  for (int i = 0; i < 600 && !reaped; ++i) {
    // A zombie still answers kill(pid, 0); once reaped the pid is gone.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
      reaped = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(reaped);
}

TEST(Spawn, MissingProgramIsAnError) {
  // Unlike run_program, spawn_program reports a missing program as the bare ENOENT value.
  EXPECT_EQ(spawn_program("lumivane-no-such-program", {}).error(), ENOENT);
}

// Long-lived detached children started meanwhile never hold a runner's pipes, so no call waits
// on them; concurrent calls never see each other's output.
TEST(RunnerRace, CallsFinishWhileLongLivedChildrenStart) {
  std::atomic<bool> done{false};
  std::vector<ChildProcess> sleepers;
  std::thread starter([&] {
    // This loop starts up to 40 sleepers, one about every 5 ms, until the calls finish. Only this
    // thread touches sleepers before join, so the vector needs no lock.
    while (!done && sleepers.size() < 40) {
      if (auto child = spawn_program("sleep", {"600"})) sleepers.push_back(std::move(*child));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto calls = std::async(std::launch::async, [] {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
      // Four threads make 50 calls each. printf's leading space and newline are trimmed away, so
      // every answer must equal its own token exactly.
      threads.emplace_back([t, &wrong] {
        for (int i = 0; i < 50; ++i) {
          const std::string token = std::to_string(t) + "-" + std::to_string(i);
          if (run_program("printf", {" %s\n", token}) != ok(token)) ++wrong;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    return wrong.load();
  });
  // A hang shows as a timeout after three minutes instead of blocking the run. done is set either
  // way so that the starter stops.
  const bool finished = calls.wait_for(std::chrono::minutes(3)) == std::future_status::ready;
  done = true;
  starter.join();
  // Every sleeper is killed and reaped before the assertions, so a failure leaves no 600-second
  // children behind.
  for (auto& sleeper : sleepers) {
    sleeper.kill(SIGKILL);
    EXPECT_TRUE(sleeper.wait());
  }
  // The timeout is asserted first, because get would block on a hung call.
  ASSERT_TRUE(finished) << "a runner call hung";
  EXPECT_EQ(calls.get(), 0);
}

}  // namespace
}  // namespace lumivane
