/*
 * Runs a program to its end and turns every outcome into one text. run_program spawns it with
 * captured streams, drain reads both pipes until each ends, and only then is the child waited for,
 * so its exit status picks standard output or standard error. run_osascript passes a script
 * through run_program and sorts the failure text with automation_refused.
 */
#include "foundation/process/runner.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/process/spawn.hpp"
#include "foundation/support/os_error.hpp"
#include "foundation/support/utf8.hpp"

namespace lumivane {

namespace {

std::string decoded_and_trimmed(std::string_view bytes) {
  return std::string(trim_white_space(lossy_utf8(bytes)));
}

std::string start_failure(std::string_view program, int error_number) {
  return std::string(program) + " : " + os_error_text(error_number);
}

// Reads both pipes to their end together, so that a child filling one of them never blocks
// while the other is read.
void drain(UniqueFd& output, UniqueFd& error, std::string& output_bytes, std::string& error_bytes) {
  std::array<pollfd, 2> fds{pollfd{output.get(), POLLIN, 0}, pollfd{error.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&output_bytes, &error_bytes};
  std::array<char, 65536> buffer;
  int open = 2;
  while (open > 0) {
    // No timeout, so poll returns only when a pipe has data or has ended. An interrupted poll is
    // retried; any other poll failure ends the reading with what was gathered so far.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A read of 0 is that pipe's end. A failed read other than an interruption also gives the
      // pipe up, while an interrupted read is tried again after the next poll.
      const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (count > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips it from now on
        --open;
      }
    }
  }
  output.reset();
  error.reset();
}

}  // namespace

std::expected<std::string, std::string> run_program(std::string_view program,
                                                    const std::vector<std::string>& args) {
  auto spawned = spawn_child(program, args, ChildStreams::captured);
  if (!spawned) return std::unexpected(start_failure(program, spawned.error()));

  std::string output;
  std::string error;
  // The pipes are drained before waiting, because a child blocked on a full pipe would never end
  // and wait would never return.
  drain(spawned->output, spawned->error, output, error);
  const auto status = spawned->process.wait();
  if (!status) return std::unexpected(start_failure(program, status.error()));

  // A child ended by a signal is not WIFEXITED, so it takes the failure path.
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return decoded_and_trimmed(output);
  std::string message = decoded_and_trimmed(error);
  if (message.empty()) message = std::string(program) + " a échoué";
  return std::unexpected(std::move(message));
}

std::expected<std::string, ScriptFailure> run_osascript(std::string_view script) {
  auto result = run_program("osascript", {"-e", std::string(script)});
  if (!result) {
    const bool refused = automation_refused(result.error());
    return std::unexpected(ScriptFailure{refused, std::move(result.error())});
  }
  return std::move(*result);
}

bool automation_refused(std::string_view text) {
  for (std::string_view marker : {"-1743", "Not authorized", "n’est pas autorisé"}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace lumivane
