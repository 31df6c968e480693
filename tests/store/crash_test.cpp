#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/store/data_file.hpp"
#include "src/store/store.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane {
namespace {

struct Killed {
  unsigned long last_done = 0;  // the last save the program reported complete
};

// Runs the save loop under `home`, lets it save at least once, then kills it after `wait`.
Killed run_and_kill(const std::filesystem::path& home, const std::string& tag,
                    std::chrono::microseconds wait) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("HOME", home.c_str(), 1);
    ::execl(LUMIVANE_SAVE_LOOP, LUMIVANE_SAVE_LOOP, tag.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string received;
  char buffer[4096];
  // Wait for the first completed save, then let it run a little more and kill it.
  while (received.find('\n') == std::string::npos) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  std::this_thread::sleep_for(wait);
  ::kill(child, SIGKILL);
  while (true) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the save loop ended on its own: " << status;

  Killed killed;
  const auto end = received.rfind('\n');
  const auto start = received.rfind('\n', end - 1);
  killed.last_done =
      std::stoul(received.substr(start == std::string::npos ? 0 : start + 1, end - start));
  return killed;
}

TEST(CrashSafety, AKilledSaveNeverLosesTheSettings) {
  testing::TempDir home;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> wait_us(0, 30000);
  const auto data_file = home.path() / "Library/Application Support/Lumivane/Lumivane.data";
  for (int round = 0; round < 30; ++round) {
    const std::string tag = "round" + std::to_string(round);
    const Killed killed =
        run_and_kill(home.path(), tag, std::chrono::microseconds(wait_us(random)));
    ASSERT_GE(killed.last_done, 1u);
    // What the next start finds: the last completed document, or the one being written.
    StoreOptions options;
    options.data_path = data_file;
    SettingsStore next_start(std::move(options));
    const std::string theme = next_start.snapshot().general.theme;
    EXPECT_TRUE(theme == tag + ":" + std::to_string(killed.last_done) ||
                theme == tag + ":" + std::to_string(killed.last_done + 1))
        << "round " << round << ": found \"" << theme << "\" after save " << killed.last_done;
  }
}

struct Writer {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Started from several threads at once: the pipes are close-on-exec, so no other child keeps
// a write end open, and the environment is built before the fork.
Writer start_writer(const std::filesystem::path& home, const std::string& tag) {
  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  std::vector<std::string> env_text{"HOME=" + home.string()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("HOME=")) env_text.emplace_back(*entry);
  }
  std::vector<char*> env;
  for (auto& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execle(LUMIVANE_SAVE_LOOP, LUMIVANE_SAVE_LOOP, tag.c_str(), "report",
             static_cast<char*>(nullptr), env.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  return {child, out[0], err[0]};
}

std::string read_all(int fd) {
  std::string received;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return received;
}

// The number on the last complete line, 0 when none.
unsigned long last_number(const std::string& out) {
  const auto end = out.rfind('\n');
  if (end == std::string::npos) return 0;
  const auto start = end == 0 ? std::string::npos : out.rfind('\n', end - 1);
  return std::stoul(out.substr(start == std::string::npos ? 0 : start + 1, end - start));
}

struct RaceCount {
  int rounds_with_saves = 0;
};

// Rounds of two writers started together on one folder and killed at random.
void race_writers(int rounds, unsigned seed, RaceCount& count, const std::string& folder_tag) {
  testing::TempDir home;
  std::mt19937 random(seed);
  // Counted from the moment both have taken or been refused the lock: kills land before, inside
  // and between the first saves.
  std::uniform_int_distribution<int> wait_us(0, 30000);
  const auto data_file = home.path() / "Library/Application Support/Lumivane/Lumivane.data";
  std::optional<std::string> previous;  // the theme the last round left
  for (int round = 0; round < rounds; ++round) {
    const std::string tag = folder_tag + "r" + std::to_string(round);
    Writer writers[] = {start_writer(home.path(), tag + "a"), start_writer(home.path(), tag + "b")};
    std::string out[2], err[2];
    pollfd errs[] = {{writers[0].err, POLLIN, 0}, {writers[1].err, POLLIN, 0}};
    while ((errs[0].fd >= 0 || errs[1].fd >= 0) && ::poll(errs, 2, 10000) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (errs[i].fd < 0 || errs[i].revents == 0) continue;
        char buffer[512];
        const ssize_t got = ::read(errs[i].fd, buffer, sizeof buffer);
        if (got > 0) err[i].append(buffer, static_cast<std::size_t>(got));
        if (got <= 0 || err[i].ends_with('\n')) errs[i].fd = -1;  // decided
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us(random)));
    for (const Writer& writer : writers) ::kill(writer.pid, SIGKILL);
    int refused = 0;
    for (int i = 0; i < 2; ++i) {
      out[i] = read_all(writers[i].out);
      err[i] += read_all(writers[i].err);
      int status = 0;
      ::waitpid(writers[i].pid, &status, 0);
      // A refused writer may be killed between its message and its exit.
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 3) << "round " << round << ": " << err[i];
      }
      if (err[i].find("another process is using the settings folder") != std::string::npos) {
        EXPECT_EQ(out[i], "") << "a refused writer saved";
        ++refused;
      } else if (previous) {
        // Started from what the last round left, never from the defaults.
        EXPECT_EQ(err[i], "loaded " + *previous + "\n") << "round " << round;
      }
    }
    ASSERT_EQ(refused, 1) << "round " << round << ": both ran side by side, or neither";
    count.rounds_with_saves += !out[0].empty() || !out[1].empty();

    // Valid: a document of this round's writer, or the last round's.
    const auto settings = try_load_settings_file(data_file);
    if (!previous && !settings) continue;  // killed before the first save
    ASSERT_TRUE(settings) << "round " << round << ": the data file is not valid";
    const std::string theme = settings->general.theme;
    bool expected = theme == previous;
    for (int i = 0; i < 2; ++i) {
      const std::string writer_tag = tag + (i == 0 ? "a" : "b");
      const unsigned long done = last_number(out[i]);
      expected = expected || theme == writer_tag + ":" + std::to_string(done) ||
                 theme == writer_tag + ":" + std::to_string(done + 1);
    }
    ASSERT_TRUE(expected) << "round " << round << ": found \"" << theme << "\"";
    previous = theme;
  }
}

// Two writers on one folder: one writes, the other is refused before it touches anything, and
// the file always holds a saved document. 200 rounds, in eight folders side by side.
TEST(CrashSafety, TwoWritersAtOnceNeverCorruptTheFile) {
  constexpr int folders = 8;
  RaceCount counts[folders];
  std::vector<std::thread> threads;
  const unsigned seed = std::random_device{}();
  for (int i = 0; i < folders; ++i) {
    threads.emplace_back(
        [&, i] { race_writers(200 / folders, seed + i, counts[i], "f" + std::to_string(i)); });
  }
  for (auto& thread : threads) thread.join();
  int rounds_with_saves = 0;
  for (const auto& count : counts) rounds_with_saves += count.rounds_with_saves;
  EXPECT_GT(rounds_with_saves, 0) << "every kill came before the first save";
}

}  // namespace
}  // namespace lumivane
