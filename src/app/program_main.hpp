// The process entry, the application run, the exit work and quitting.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "foundation/shell/shell.hpp"

namespace lumivane {

// The web-view shell the run builds the application on (the GTK shell in the program).
struct ShellBackend {
  // Whether another instance holds the single-instance lock, probed without taking it.
  std::function<bool()> another_instance_running;
  // Registers the single-instance service (a second launch ends inside, status 0), the opener,
  // the dialogs and the shortcut service, installs the hooks and makes the application.
  std::function<std::expected<shell::App*, std::string>(shell::Hooks, std::vector<std::string>)>
      build;
  // Runs the event loop on this thread; ends the process.
  std::function<void(shell::App&)> run;
};

// Set by setup as its first step; the exit work is due only once it is set.
extern std::atomic<bool> setup_started;

// The command line as raw bytes, the program path first (empty until program_main saved it).
const std::vector<std::string>& program_arguments();
void set_program_arguments(std::vector<std::string> args);

// Returns 0 at once for "--lumivane-cleanup" as the first argument; otherwise runs the
// application and does not return.
int program_main(int argc, char** argv, const ShellBackend& backend);
[[noreturn]] void run(const ShellBackend& backend);

// The hooks the run installs.
shell::Hooks application_hooks();
void on_run_event(shell::App& app, shell::RunEvent event);
void on_second_instance(shell::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// Keep-awake off and pending settings written, once setup has started.
void exit_work();

// Asks the event loop to exit with status 0. When it cannot take the request, runs the exit
// work and ends the process with status 0 at once.
void quit_application(shell::App& app);

}  // namespace lumivane
