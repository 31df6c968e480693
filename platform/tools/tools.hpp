// The stand-in macOS tools: each one answers as the real tool does, over the emulated Mac.
#pragma once

#include <string>
#include <vector>

namespace lumivane::tools {

using Args = std::vector<std::string>;

// What a tool run printed and how it ended.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome ok(std::string out = {});
Outcome fail(std::string err, int status = 1);

// One function a tool, over the machine state. `args` excludes the program name.
Outcome run_defaults(const Args& args);
Outcome run_osascript(const Args& args);
Outcome run_killall(const Args& args);
Outcome run_pmset(const Args& args);
Outcome run_networksetup(const Args& args);
Outcome run_sw_vers(const Args& args);
Outcome run_scutil(const Args& args);
Outcome run_id(const Args& args);
Outcome run_ioreg(const Args& args);
Outcome run_open(const Args& args);
// caffeinate runs until what it waits for ends; it prints and answers itself.
int run_caffeinate(const Args& args);

// `emulated-mac`: shows and drives the machine.
int run_emulated_mac(const Args& args);

}  // namespace lumivane::tools
