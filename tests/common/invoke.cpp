/*
 * Runs a program as a child process with posix_spawn, giving it input from a file as stdin and
 * collecting its stdout into another file, both in a temporary directory. run_invoke passes the
 * program built at LUMIVANE_INVOKE. The child inherits the parent's environment plus
 * LUMIVANE_INVOKE_PEAK_FILE, which names a file in that directory, with HOME replaced when a home
 * path is given. After waitpid, the exit status, the output and, if the peak file was written, its
 * number are returned in InvokeRun.
 */
#include "tests/common/invoke.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/common/temp_home.hpp"

extern char** environ;

namespace lumivane::testing {

std::filesystem::path invoke_program() { return LUMIVANE_INVOKE; }

InvokeRun run_invoke(const std::vector<std::string>& args, std::string_view input,
                     const std::filesystem::path& home) {
  return run_invoke_program(LUMIVANE_INVOKE, args, input, home);
}

InvokeRun run_invoke_program(const std::filesystem::path& program,
                             const std::vector<std::string>& args, std::string_view input,
                             const std::filesystem::path& home) {
  const TempDir io("lumivane-invoke-io");
  const auto input_path = io.path() / "input.txt";
  const auto output_path = io.path() / "output.txt";
  write_file(input_path, input);

  // argv[0] is the program path; words owns the strings, and it is not changed afterwards, so the
  // pointers in argv stay valid through the spawn.
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const auto peak_path = io.path() / "peak.txt";
  std::vector<std::string> env{"LUMIVANE_INVOKE_PEAK_FILE=" + peak_path.string()};
  if (!home.empty()) env.push_back("HOME=" + home.string());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // When a home is given, the inherited HOME is skipped, so the child sees only the one added
    // above.
    if (!home.empty() && std::string_view(*entry).starts_with("HOME=")) continue;
    env.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin comes from the input file and stdout goes to a truncated file made with mode 0600;
  // stderr is inherited.
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  InvokeRun run;
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1; if the spawn fails, status keeps InvokeRun's default and
    // out is read from a file never written.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = read_file(output_path);
  if (std::filesystem::exists(peak_path))
    run.peak_rss_kib = std::atol(read_file(peak_path).c_str());
  return run;
}

}  // namespace lumivane::testing
