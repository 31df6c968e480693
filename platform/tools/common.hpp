// Small pieces the stand-in tools share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/mac/machine.hpp"
#include "platform/tools/tools.hpp"

namespace lumivane::tools {

namespace machine = mac::machine;

// The emulated Mac's document, or the outcome that reports why it cannot be read.
struct Snapshot {
  std::shared_ptr<const machine::Document> doc;
  std::optional<Outcome> failure;
};
Snapshot read_machine(std::string_view tool);

// A change of the machine; nullopt when it went through, else the failure outcome.
std::optional<Outcome> change_machine(std::string_view tool,
                                      const std::function<void(machine::Document&)>& change);

// The shortest text that reads back as `value` ("0", "0.25", "36.7").
std::string number_text(double value);

// The member `key` of an object, or nullptr (also when `object` is not an object).
const machine::Document* member(const machine::Document* object, std::string_view key);

// Whether a process still runs (a pid of 0 or less never does).
bool process_runs(long long pid);

}  // namespace lumivane::tools
