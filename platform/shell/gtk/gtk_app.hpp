// The GTK 3 / WebKitGTK / X11 implementation of the shell: building and running the application.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "foundation/shell/shell.hpp"

namespace lumivane::shell::gtk {

struct Options {
  std::vector<std::string> args;  // the command line, program path first
  // A second process hands its arguments to the first and ends with status 0.
  bool single_instance = true;
  // Page console messages go to standard error (tests).
  bool console_to_stderr = false;
};

// Initialises GTK, takes the single-instance lock (a second launch notifies the running
// instance and ends the process here with status 0, before anything is shown) and makes the
// application. The handle lives until the process ends.
std::expected<App*, std::string> build(Hooks hooks, Options options);

// Runs the event loop on this thread (the main thread): the ready event, then the setup hook
// (a failure is fatal), until an exit request or the last window closing; then the exit event,
// the shell's clean-up, and the process ends with the requested status.
[[noreturn]] void run(App& app);

// Whether another instance holds the single-instance lock now (probed without taking it).
bool another_instance_running();

}  // namespace lumivane::shell::gtk
