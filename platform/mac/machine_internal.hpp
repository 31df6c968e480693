// What the sources of the machine state share (not part of machine.hpp's interface): the flock,
// whole-file reads, replacing writes, JSON text and the compiled-in seed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/json/writer.hpp"
#include "platform/mac/machine.hpp"

namespace lumivane::mac::machine::detail {

std::string errno_text(std::string_view what, const std::filesystem::path& path, int error);

// What machine.lock holds: a number drawn when the lock file was first written, which tells one
// folder's counter from a removed folder's, and the count of changes written to the state since.
struct Stamp {
  std::uint64_t epoch = 0;
  std::uint64_t changes = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// Holds machine.lock shared or exclusive for its lifetime.
class FileLock {
 public:
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~FileLock();

  static std::expected<FileLock, std::string> take(bool exclusive);

  // The stamp the lock file holds; nothing when it holds none yet (or not one this writes).
  std::optional<Stamp> stamp() const;
  // With the exclusive lock: counts one change (drawing the epoch the first time); the new stamp.
  std::expected<Stamp, std::string> count_change() const;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

// nullopt when the file does not exist.
std::expected<std::optional<std::string>, std::string> read_bytes(
    const std::filesystem::path& path);

// Writes a sibling and renames it over `path`, so readers see the old or the new file whole.
std::expected<void, std::string> write_replace(const std::filesystem::path& path,
                                               std::string_view bytes);

// The document as text; strings and keys that are not valid UTF-8 get U+FFFD for the bad bytes.
std::string json_text(Document doc, lumivane::json::Layout layout);

std::int64_t integer_member(const Document& object, const char* key, std::int64_t fallback);

// seed.json as compiled in (a source generated in the build folder by CMakeLists.txt).
std::string_view seed_text();

}  // namespace lumivane::mac::machine::detail
