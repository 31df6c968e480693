// The stand-in tools' runs as tests compare them: one "tool arg… → status" a run, oldest first.
#pragma once

#include <string>
#include <vector>

#include "platform/mac/machine.hpp"

namespace lumivane::testing {

// Every tool run since the log was cleared.
inline std::vector<std::string> tool_runs() {
  std::vector<std::string> seen;
  for (const auto& entry : mac::machine::read_log()) {
    if (!entry.contains("tool")) continue;
    std::string run = entry.value("tool", "");
    for (const auto& arg : entry["args"]) run += " " + arg.get<std::string>();
    const auto& status = entry["status"];
    seen.push_back(run + " → " + (status.is_number() ? status.dump() : "none"));
  }
  return seen;
}

}  // namespace lumivane::testing
