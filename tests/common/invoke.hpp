// Runs lumivane-invoke as process tests do: calls on its standard input, answers read back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::testing {

struct InvokeRun {
  int status = -1;        // the exit status, or -1 when it did not exit normally
  std::string out;        // standard output
  long peak_rss_kib = 0;  // its peak resident memory (VmHWM) when it exited normally, in KiB
};

// lumivane-invoke with these arguments and this standard input, under `home` (the current HOME
// when empty).
InvokeRun run_invoke(const std::vector<std::string>& args, std::string_view input,
                     const std::filesystem::path& home = {});

// The built lumivane-invoke, for tests that run a copy of it beside a mac-tools folder of their
// own.
std::filesystem::path invoke_program();

// The same with another copy of lumivane-invoke.
InvokeRun run_invoke_program(const std::filesystem::path& program,
                             const std::vector<std::string>& args, std::string_view input,
                             const std::filesystem::path& home = {});

}  // namespace lumivane::testing
