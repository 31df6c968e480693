// `caffeinate`: holds its power assertions (an entry of "keep_awake") until what it waits for
// ends: the process of -w, the seconds of -t, or a signal.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "foundation/support/unique_fd.hpp"
#include "platform/tools/common.hpp"

namespace lumivane::tools {
namespace {

constexpr std::string_view usage =
    "usage: caffeinate [-disu] [-t timeout] [-w pid] [utility arguments...]\n";

std::optional<long long> number(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < 0) return std::nullopt;
  return value;
}

sigset_t ending_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

// Waits for the watched process, the timeout or a terminating signal, whichever comes first.
void hold(std::optional<long long> watch_pid, std::optional<long long> seconds) {
  const sigset_t signals = ending_signals();
  UniqueFd signal_fd(::signalfd(-1, &signals, SFD_CLOEXEC));

  UniqueFd pid_fd;
  if (watch_pid) {
    pid_fd.reset(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(*watch_pid), 0)));
    if (!pid_fd.valid() && !process_runs(*watch_pid)) return;
  }
  const auto deadline = seconds ? std::chrono::steady_clock::now() + std::chrono::seconds(*seconds)
                                : std::chrono::steady_clock::time_point::max();
  while (true) {
    int timeout = -1;
    if (seconds) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      timeout = static_cast<int>(std::min<long long>(left.count(), 1000));
    }
    // Without a pidfd (older kernels), the watched process is looked at every 200 ms.
    if (watch_pid && !pid_fd.valid()) timeout = timeout < 0 ? 200 : std::min(timeout, 200);
    pollfd fds[2] = {{signal_fd.get(), POLLIN, 0}, {pid_fd.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (fds[0].revents != 0 || fds[1].revents != 0)) return;
    if (watch_pid && !pid_fd.valid() && !process_runs(*watch_pid)) return;
  }
}

}  // namespace

int run_caffeinate(const Args& args) {
  std::optional<long long> watch_pid;
  std::optional<long long> seconds;
  std::size_t i = 0;
  for (; i < args.size() && args[i].starts_with("-") && args[i].size() > 1; ++i) {
    const std::string& option = args[i];
    if (option == "-w" || option == "-t") {
      const auto value = i + 1 < args.size() ? number(args[i + 1]) : std::nullopt;
      if (!value) {
        std::cerr << usage;
        return 1;
      }
      (option == "-w" ? watch_pid : seconds) = *value;
      ++i;
      continue;
    }
    if (option.find_first_not_of("disum", 1) != std::string::npos) {
      std::cerr << usage;
      return 1;
    }
  }
  if (i < args.size()) {
    std::cerr << "caffeinate: running a utility is not emulated\n";
    return 1;
  }

  // Blocked from the start, so that a signal never ends it between adding its entry and
  // removing it: the signal is read from a signalfd instead.
  const sigset_t signals = ending_signals();
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  const long long pid = ::getpid();
  // Logged at the start: a keep-awake child is usually killed, never ending by itself.
  (void)machine::append_log({{"tool", "caffeinate"}, {"args", args}, {"status", nullptr}});
  (void)machine::update([&](machine::Document& doc) {
    auto& entries = doc["keep_awake"];
    if (!entries.is_array()) entries = machine::Document::array();
    // Entries of children killed outright (SIGKILL leaves no time to clean up) go now.
    for (std::size_t e = entries.size(); e-- > 0;) {
      if (!process_runs(entries[e].value("pid", 0LL))) entries.erase(e);
    }
    entries.push_back({{"pid", pid},
                       {"args", args},
                       {"watch_pid", watch_pid ? machine::Document(*watch_pid) : nullptr}});
  });
  hold(watch_pid, seconds);
  (void)machine::update([&](machine::Document& doc) {
    auto& entries = doc["keep_awake"];
    if (!entries.is_array()) return;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      if (entries[e].value("pid", 0LL) == pid) {
        entries.erase(e);
        break;
      }
    }
  });
  return 0;
}

}  // namespace lumivane::tools
