// One program for every stand-in tool, chosen by the name it was started under.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>

#include "platform/mac/machine.hpp"
#include "platform/tools/tools.hpp"

namespace lumivane::tools {
namespace {

namespace machine = mac::machine;

using Tool = Outcome (*)(const Args&);

// Pairs the name a tool answers to with its function; dispatch compares the start name against
// `name` exactly.
struct Entry {
  std::string_view name;
  Tool run;
};

// Searched in order by dispatch. caffeinate and emulated-mac are not here because their functions
// return a status and print for themselves instead of handing back an Outcome.
constexpr Entry tools[] = {
    {"defaults", run_defaults},
    {"osascript", run_osascript},
    {"killall", run_killall},
    {"pmset", run_pmset},
    {"networksetup", run_networksetup},
    {"sw_vers", run_sw_vers},
    {"scutil", run_scutil},
    {"id", run_id},
    {"ioreg", run_ioreg},
    {"open", run_open},
};

// Flushes straight after writing, so a run's stdout reaches its stream before its stderr is
// written. Empty text writes nothing.
void write_all(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// A fault injected for this tool and these arguments, as the machine state holds it.
std::optional<Outcome> injected(std::string_view name, const Args& args) {
  // Faults are looked up by "tool." plus the tool's name, e.g. "tool.pmset", with the arguments
  // passed along.
  auto fault = machine::take_fault("tool." + std::string(name), {{"args", args}});
  if (!fault) return std::nullopt;
  // The delay applies only when delay_ms is a number. It happens before the kind is checked, so an
  // unrecognised kind still waits before the real tool runs.
  if (auto delay = fault->find("delay_ms"); delay != fault->end() && delay->is_number()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay->get<std::int64_t>()));
  }
  const std::string kind = fault->value("kind", "tool_fails");
  if (kind == "automation_refused") {
    return fail("execution error: Not authorized to send Apple events to System Events. (-1743)");
  }
  // Any other kind counts as no fault, and the real tool runs.
  if (kind != "tool_fails") return std::nullopt;
  Outcome outcome;
  // Unset fields give status 1 and empty output.
  outcome.status = fault->value("status", 1);
  outcome.out = fault->value("stdout", "");
  outcome.err = fault->value("stderr", "");
  return outcome;
}

// Records every run that goes through run_tool, and every faulted caffeinate run. A failed log
// write is reported on stderr but leaves the tool's exit status unchanged.
void log_run(std::string_view name, const Args& args, const Outcome& outcome) {
  machine::Document entry = {{"tool", name},
                             {"args", args},
                             {"status", outcome.status},
                             {"stdout", outcome.out},
                             {"stderr", outcome.err}};
  if (auto logged = machine::append_log(std::move(entry)); !logged) {
    std::cerr << name << ": cannot write the emulated Mac's log: " << logged.error() << "\n";
  }
}

int run_tool(std::string_view name, Tool tool, const Args& args) {
  Outcome outcome;
  // A fault replaces the tool entirely: the tool function is not called.
  if (auto fault = injected(name, args)) {
    outcome = std::move(*fault);
  } else {
    outcome = tool(args);
  }
  log_run(name, args, outcome);
  write_all(stdout, outcome.out);
  write_all(stderr, outcome.err);
  return outcome.status;
}

int dispatch(std::string_view name, const Args& args) {
  for (const Entry& entry : tools) {
    if (entry.name == name) return run_tool(name, entry.run, args);
  }
  // A faulted caffeinate run is logged and printed here like any other tool. A real run prints and
  // answers by itself and is not logged by this code.
  if (name == "caffeinate") {
    if (auto fault = injected(name, args)) {
      log_run(name, args, *fault);
      write_all(stdout, fault->out);
      write_all(stderr, fault->err);
      return fault->status;
    }
    return run_caffeinate(args);
  }
  // emulated-mac runs with no fault lookup and no logging.
  if (name == "emulated-mac") return run_emulated_mac(args);
  // Started under its own name: the tool is the first argument.
  if (!args.empty()) {
    // For example, `lumivane-mac-tools pmset sleepnow` has an unknown start name, so it becomes
    // dispatch("pmset", {"sleepnow"}).
    return dispatch(args.front(), Args(args.begin() + 1, args.end()));
  }
  std::cerr << "usage: lumivane-mac-tools TOOL [ARGUMENTS…] (or started under a tool's name)\n";
  // 64 is the sysexits usage status. It is returned when neither the start name nor any argument
  // names a tool.
  return 64;
}

}  // namespace
}  // namespace lumivane::tools

int main(int argc, char** argv) {
  try {
    // Only argv[0]'s file name counts, so a link named pmset anywhere on the path dispatches as
    // "pmset". With argc 0 the name is empty and the usage path is taken.
    const std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    // Skips the program name when there is one. With argc 0 the range is empty.
    lumivane::tools::Args args(argv + std::min(argc, 1), argv + argc);
    return lumivane::tools::dispatch(name, args);
  } catch (const std::exception& error) {
    std::cerr << "lumivane-mac-tools: " << error.what() << "\n";
    // Any standard exception escaping a tool ends the program with 70, the sysexits internal-error
    // status.
    return 70;
  }
}
