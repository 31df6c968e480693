// Starting child processes without a shell: program lookup, spawning, reaping by pid.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/support/unique_fd.hpp"

namespace lumivane {

// Where programs are taken from besides PATH. Set once at start, before the first program runs,
// by whoever stands this process on other programs than the system's (the composition roots,
// test programs); unset, every name is looked up in PATH.
struct ProgramRouting {
  std::filesystem::path folder;         // looked in first for every name; empty: none
  std::vector<std::string> only_there;  // names never taken from PATH
};
void set_program_routing(ProgramRouting routing);

// The file a program name starts. A name holding "/" is taken as it is; a name the routing keeps
// to its folder only there; any other name in the routing's folder, then in PATH. The error is
// an errno value (ENOENT, EACCES).
std::expected<std::filesystem::path, int> find_program(std::string_view name);

// A started child, reaped by its own pid only. A child dropped without being waited for is
// reaped by a background thread, so it never lingers as a zombie.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
  // Sends a signal; failures (the child has already ended) are ignored.
  void kill(int signal) const;
  // Waits for the child to end (interruptions retried): its wait status, or an errno value.
  std::expected<int, int> wait();

 private:
  void reap_in_background() noexcept;
  pid_t pid_ = -1;
};

enum class ChildStreams {
  inherit,   // the three standard streams of this process
  captured,  // input from the null device, output and error into two pipes
};

struct SpawnedChild {
  ChildProcess process;
  UniqueFd output;  // read ends of the pipes, with ChildStreams::captured
  UniqueFd error;
};

// Starts `program` (looked up by find_program) with `args`; argv[0] is the name as given. The
// environment and working directory are inherited; no descriptor of this process other than
// the three standard streams reaches the child. The error is an errno value (EINVAL for a
// program name or argument holding NUL: nothing is started).
std::expected<SpawnedChild, int> spawn_child(std::string_view program,
                                             const std::vector<std::string>& args,
                                             ChildStreams streams);

// Starts a program that runs on its own, with the standard streams inherited.
std::expected<ChildProcess, int> spawn_program(std::string_view program,
                                               const std::vector<std::string>& args);

}  // namespace lumivane
