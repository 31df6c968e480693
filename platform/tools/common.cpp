/*
 * Shared helpers for the tools: they turn a failed machine read or update into an Outcome that
 * names the tool, print doubles in shortest round-trip form, walk Document objects without
 * throwing, and test whether a pid runs.
 */
#include "platform/tools/common.hpp"

#include <signal.h>

#include <cctype>
#include <cerrno>
#include <charconv>

namespace lumivane::tools {

Outcome ok(std::string out) { return Outcome{0, std::move(out), {}}; }
Outcome fail(std::string err, int status) { return Outcome{status, {}, std::move(err)}; }

Snapshot read_machine(std::string_view tool) {
  auto doc = machine::snapshot();
  if (!doc) return {nullptr, fail(std::string(tool) + ": emulated Mac: " + doc.error() + "\n")};
  return {std::move(*doc), std::nullopt};
}

std::optional<Outcome> change_machine(std::string_view tool,
                                      const std::function<void(machine::Document&)>& change) {
  auto done = machine::update(change);
  if (!done) return fail(std::string(tool) + ": emulated Mac: " + done.error() + "\n");
  return std::nullopt;
}

std::string number_text(double value) {
  char buffer[64];
  // to_chars without a format writes the shortest text that reads back as the same double, e.g.
  // 0.25 gives "0.25"; on error the result is "0".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc{}) return "0";
  return std::string(buffer, end);
}

// Accepts nullptr, so lookups can be chained, as defaults does for preferences, domain and key.
const machine::Document* member(const machine::Document* object, std::string_view key) {
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

bool process_runs(long long pid) {
  if (pid <= 0) return false;
  // Signal 0 only checks that the process exists; EPERM means it exists but may not be signalled,
  // so it still counts as running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace lumivane::tools
