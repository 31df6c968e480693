// The invocation log and the faults: injected ones that calls take, recorded ones the model
// makes itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <sstream>

#include "platform/mac/machine.hpp"
#include "platform/mac/machine_internal.hpp"

namespace lumivane::mac::machine {

namespace {

using detail::errno_text;
using detail::FileLock;
using detail::integer_member;
using detail::json_text;
using detail::read_bytes;
using detail::write_replace;
using nlohmann::json;

// Milliseconds since the Unix epoch by the system clock, used to timestamp log entries and
// recorded faults.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A "call" ending in '*' matches any call that starts with the text before the star, so
// "coreaudio.*" matches "coreaudio.get". Otherwise the names must be equal. A fault without a
// string "call" never matches.
bool call_matches(const json& fault, std::string_view call) {
  auto it = fault.find("call");
  if (it == fault.end() || !it->is_string()) return false;
  const auto& name = it->get_ref<const std::string&>();
  if (!name.empty() && name.back() == '*') {
    return call.substr(0, name.size() - 1) == std::string_view(name).substr(0, name.size() - 1);
  }
  return name == call;
}

// Arrays match by prefix: wanted [1,2] matches actual [1,2,3] but not [1]. All other values must
// be equal.
bool value_matches(const json& wanted, const json& actual) {
  if (wanted.is_array() && actual.is_array()) {
    if (wanted.size() > actual.size()) return false;
    return std::equal(wanted.begin(), wanted.end(), actual.begin());
  }
  return wanted == actual;
}

// A missing or null "match" matches any context, and a non-object "match" matches none. Each key
// of an object "match" must appear in the context with a matching value.
bool context_matches(const json& fault, const json& context) {
  auto it = fault.find("match");
  if (it == fault.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [key, wanted] : it->items()) {
    if (!context.is_object()) return false;
    auto found = context.find(key);
    if (found == context.end() || !value_matches(wanted, *found)) return false;
  }
  return true;
}

}  // namespace

// Stamps the entry with time and pid unless present and serialises it as one line before taking
// the lock. The append runs under the exclusive lock so lines from several processes do not
// interleave. errno is saved before fstat and close can change it.
std::expected<void, std::string> append_log(Document entry) {
  if (!entry.is_object()) entry = {{"entry", std::move(entry)}};
  if (!entry.contains("time")) entry["time"] = now_ms();
  if (!entry.contains("pid")) entry["pid"] = ::getpid();
  const std::string line = json_text(std::move(entry), lumivane::json::Layout::compact) + "\n";

  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  const auto path = log_file();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text("cannot open", path, errno));
  ssize_t n;
  do n = ::write(fd, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  int error = errno;
  struct stat info {};
  bool sized = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (n < 0) return std::unexpected(errno_text("cannot write", path, error));
  if (!sized || static_cast<std::size_t>(info.st_size) <= log_limit_bytes) return {};

  // Over the bound: keep the newer half of the lines.
  auto bytes = read_bytes(path);
  if (!bytes || !*bytes) return {};
  const std::string& all = **bytes;
  // Cuts at the first newline at or after the midpoint. A 1000-byte log with a newline at byte 512
  // keeps bytes 513 onward; with no newline past the midpoint the log is emptied.
  std::size_t cut = all.find('\n', all.size() / 2);
  return write_replace(
      path, cut == std::string::npos ? std::string_view{} : std::string_view(all).substr(cut + 1));
}

// Lines that fail to parse are skipped, and a lock or read failure yields an empty list.
std::vector<Document> read_log() {
  std::vector<Document> entries;
  auto lock = FileLock::take(false);
  if (!lock) return entries;
  auto bytes = read_bytes(log_file());
  if (!bytes || !*bytes) return entries;
  std::istringstream lines(**bytes);
  for (std::string line; std::getline(lines, line);) {
    auto entry = json::parse(line, nullptr, false);
    if (!entry.is_discarded()) entries.push_back(std::move(entry));
  }
  return entries;
}

// A log that does not exist already counts as cleared.
std::expected<void, std::string> clear_log() {
  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (::unlink(log_file().c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(errno_text("cannot remove", log_file(), errno));
  }
  return {};
}

// The snapshot check avoids the exclusive lock when no fault can match. The transaction then
// searches again because the faults may have changed in between. The first matching fault in list
// order decides.
std::optional<Document> take_fault(std::string_view call, const Document& context) {
  auto any_candidate = [&](const Document& doc) {
    auto it = doc.find("faults");
    if (it == doc.end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [&](const json& fault) {
      return call_matches(fault, call) && context_matches(fault, context);
    });
  };
  auto snap = snapshot();
  if (!snap || !any_candidate(**snap)) return std::nullopt;

  auto fired = transact([&](Document& doc) -> std::optional<Document> {
    auto it = doc.find("faults");
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    auto& faults = *it;
    for (std::size_t i = 0; i < faults.size(); ++i) {
      auto& fault = faults[i];
      if (!call_matches(fault, call) || !context_matches(fault, context)) continue;
      // A positive "skip" lets this call pass and counts down by one. With skip 2, two matching
      // calls go through before the fault fires.
      if (auto skip = integer_member(fault, "skip", 0); skip > 0) {
        fault["skip"] = skip - 1;
        return std::nullopt;
      }
      Document copy = fault;
      // Without "times" the fault stays and fires on every matching call. With times 1 it fires
      // once and is removed; with times 3 it is kept with times 2.
      if (fault.contains("times")) {
        auto times = integer_member(fault, "times", 1) - 1;
        if (times <= 0) {
          faults.erase(i);
        } else {
          fault["times"] = times;
        }
      }
      return copy;
    }
    return std::nullopt;
  });
  if (!fired) {
    std::cerr << "emulated Mac: " << fired.error() << "\n";
    return std::nullopt;
  }
  return *fired;
}

std::expected<void, std::string> add_fault(Document fault) {
  return update([&](Document& doc) {
    if (!doc["faults"].is_array()) doc["faults"] = json::array();
    doc["faults"].push_back(fault);
  });
}

std::expected<void, std::string> clear_faults() {
  return update([](Document& doc) { doc["faults"] = json::array(); });
}

// Fields of detail are kept, but call, reason, pid and time overwrite any of the same name. The
// stored list keeps only the 64 newest entries, and failures are reported only on stderr.
void record_fault(std::string_view call, std::string_view reason, Document detail) {
  json entry = detail.is_object() ? std::move(detail) : json::object();
  entry["call"] = call;
  entry["reason"] = reason;
  entry["pid"] = ::getpid();
  entry["time"] = now_ms();
  auto stored = update([&](Document& doc) {
    auto& list = doc["recorded_faults"];
    if (!list.is_array()) list = json::array();
    list.push_back(entry);
    while (list.size() > 64) list.erase(0);
  });
  json logged = entry;
  logged["kind"] = "fault";
  auto appended = append_log(std::move(logged));
  if (!stored || !appended) {
    std::cerr << "emulated Mac: cannot record the fault of " << call << "\n";
  }
}

}  // namespace lumivane::mac::machine
