// The emulated Mac's machine state: one JSON document shared by every process under a file lock.
//
// The document lives in <home>/.emulated-mac/machine.json; its schema is in README.md beside
// this header. Every process (the program, lumivane-invoke, the stand-in tools, tests) reads and
// changes it through these calls only, so they all see one Mac:
// - reads take a shared flock on machine.lock and reuse this process's last parse while the
//   change counter kept in machine.lock (and the file's size, time and inode) did not change,
//   else read the file again (another process's write is always seen);
// - changes read the file again and run a callback over the document under the exclusive
//   flock, write it back (sibling file renamed into place, so a reader never sees half a
//   document) and count the change in machine.lock;
// - a missing document is seeded with the plausible Mac of `seed()`; an unreadable one is kept
//   aside as machine.json.broken and seeded again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumivane::mac::machine {

using Document = nlohmann::json;

// <home>/.emulated-mac and the files in it. Read at every call (tests point HOME elsewhere).
std::filesystem::path folder();
std::filesystem::path state_file();  // machine.json
std::filesystem::path lock_file();   // machine.lock (the flock target and the change counter)
std::filesystem::path log_file();    // log.jsonl

// The fresh Mac every missing state starts from: seed.json, compiled in (no file is touched).
Document seed();

// The current document, read under the shared lock; seeded first when missing. The pointer is
// this process's cached parse: never changed in place, replaced when the file changes.
std::expected<std::shared_ptr<const Document>, std::string> snapshot();

// Runs `change` over the document under the exclusive lock, then writes the document back when
// it differs from what was read (and bumps "generation"). The callback must not call back into
// this API (the lock is held); an exception from it leaves the file untouched and propagates.
std::expected<void, std::string> update(const std::function<void(Document&)>& change);

// `update` that hands back what the callback returns.
template <class F>
requires(!std::is_void_v<std::invoke_result_t<F&, Document&>>) auto transact(F&& change)
    -> std::expected<std::invoke_result_t<F&, Document&>, std::string> {
  std::optional<std::invoke_result_t<F&, Document&>> result;
  auto done = update([&](Document& doc) { result.emplace(change(doc)); });
  if (!done) return std::unexpected(std::move(done.error()));
  return std::move(*result);
}

// Replaces the whole document by a fresh seed (the `emulated-mac reset` of people and tests).
std::expected<void, std::string> reset();

// ---- This program -------------------------------------------------------------------------

// Rebinds the application entry marked "self" (Lumivane) to `pid`: its "pid", and
// "frontmost_pid" when that pointed at the old one. lumivane and lumivane-invoke call it once at
// start with their own pid; the stand-in tools never do.
std::expected<void, std::string> attach_program(pid_t pid);

// ---- Invocation log -----------------------------------------------------------------------

// Appends one JSON object as one line of log.jsonl, adding "time" (milliseconds since the epoch)
// and "pid" (this process) unless present. Bounded: beyond log_limit_bytes the older half of
// the lines is dropped. Used by the stand-in tools (one entry per run) and by the frameworks for
// recorded faults.
inline constexpr std::size_t log_limit_bytes = 1 << 20;
std::expected<void, std::string> append_log(Document entry);
std::vector<Document> read_log();  // every entry, oldest first; lines that do not parse skipped
std::expected<void, std::string> clear_log();

// ---- Faults -------------------------------------------------------------------------------

// Takes the first entry of "faults" whose "call" names `call` (exactly, or a prefix ending in
// "*") and whose "match" fits `context` (every member equal; an array member matches as a
// prefix of the context's array). Consumes it: an entry with "skip" > 0 is only counted down
// and does not fire; one with "times" counts down and disappears at 0. Returns the entry as it
// fired, or nothing. Cheap when no fault is set (a snapshot, no write).
std::optional<Document> take_fault(std::string_view call, const Document& context);

// Appends to "faults" / empties it.
std::expected<void, std::string> add_fault(Document fault);
std::expected<void, std::string> clear_faults();

// Records that a call was refused by the model itself (for instance an AppKit call off the main
// thread): appended to "recorded_faults" (the last 64 kept) and to the log as
// {"kind":"fault","call":…,"reason":…, …detail}.
void record_fault(std::string_view call, std::string_view reason, Document detail = {});

// ---- Reading the document (shared by the frameworks, the tools and `emulated-mac`) ----------

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Display, application and window records by id; nullptr when absent.
const Document* find_display(const Document& doc, std::uint32_t display_id);
Document* find_display(Document& doc, std::uint32_t display_id);
const Document* find_application(const Document& doc, std::int64_t pid);
Document* find_application(Document& doc, std::int64_t pid);
const Document* find_window(const Document& app, std::int64_t window_id);
Document* find_window(Document& app, std::int64_t window_id);

// A display's bounds in the global top-left space.
Rect display_bounds(const Document& display);
// The main display: the active display whose bounds start at (0, 0), else the first one; 0
// when there is no display.
std::uint32_t main_display_id(const Document& doc);
// A display's work area (bounds less its menu bar and, on the Dock's display, the Dock), in the
// global top-left space; derived from the display and the Dock and menu-bar preferences.
Rect work_area(const Document& doc, const Document& display);
// A new process identifier (from "next_pid"), for relaunched processes.
std::int64_t allocate_pid(Document& doc);

}  // namespace lumivane::mac::machine
