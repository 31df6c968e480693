#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "common/temp_home.hpp"
#include "store/store.hpp"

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

}  // namespace
}  // namespace lumivane
