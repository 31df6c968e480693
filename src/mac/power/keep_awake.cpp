#include "src/mac/power/keep_awake.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/process/spawn.hpp"
#include "foundation/support/os_error.hpp"
#include "foundation/support/poisonable.hpp"

namespace lumivane::power {
namespace {

// Never destroyed: a detached thread may still switch keep-awake while the process ends.
Poisonable<ChildProcess>& slot() {
  static auto* child = new Poisonable<ChildProcess>;
  return *child;
}

}  // namespace

void keep_awake(bool on) {
  auto child = slot().lock();
  if (child.poisoned()) return;
  if (child->running()) {
    ChildProcess held = std::move(*child);
    held.kill(SIGKILL);
    // Waited for by its own pid: a pid reused after the reap is never signalled.
    (void)held.wait();
  }
  if (!on) return;
  const std::vector<std::string> args{"-d", "-i", "-w", std::to_string(::getpid())};
  auto started = spawn_program("caffeinate", args);
  if (!started) {
    std::fprintf(stderr, "keep-awake: caffeinate did not start: %s\n",
                 os_error_text(started.error()).c_str());
    return;
  }
  *child = std::move(*started);
}

std::optional<pid_t> keep_awake_child() {
  auto child = slot().lock();
  if (!child->running()) return std::nullopt;
  return child->pid();
}

}  // namespace lumivane::power
