/*
 * Reads and writes the settings data file, laid out as an opaque prefix, the JSON payload, the
 * payload's length as 8 little-endian bytes and the 8-byte magic. find_payload locates the payload
 * from that 16-byte trailer, and try_load_settings_file reads the whole file, locates the payload
 * and parses it. write_data_file keeps the old file's prefix, appends the new payload and trailer,
 * writes everything to an exclusively created ".new" sibling, flushes it, then renames it over the
 * file, falling back to parking the old file as ".old". System failures become error text through
 * last_os_error_text.
 */
#include "src/store/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "foundation/support/os_error.hpp"
#include "foundation/support/unique_fd.hpp"
#include "src/store/settings_json.hpp"

namespace lumivane {

namespace {

// Eight bytes of payload length, then the eight bytes of the magic.
constexpr std::size_t trailer_size = 16;

// Builds the value from byte 7 down to byte 0, so byte 0 lands lowest: bytes 01 00 00 00 00 00 00
// 00 give 1.
std::uint64_t read_le64(const char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// The inverse of read_le64, lowest byte first: 300 (0x12C) appends 2C 01 and six zero bytes.
void append_le64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::unexpected<std::string> last_error() { return std::unexpected(last_os_error_text()); }

// write may take fewer bytes than offered, so the loop advances past what was taken; an
// interrupted call is retried, and a call that writes nothing ends with an error instead of
// looping forever.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (written == 0) return std::unexpected("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Makes a rename in the folder durable; a failure only weakens that guarantee.
void sync_folder(const std::filesystem::path& file) {
  // A bare file name has an empty parent, so the current folder is synced instead.
  auto folder = file.parent_path();
  if (folder.empty()) folder = ".";
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

bool rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

// Traced on a 30-byte file whose stored length is 10: room is 14, so the payload sits at offset 4
// and fills bytes 4 to 13, with the prefix being bytes 0 to 3. Both values are unsigned, so a
// stored length above room is rejected rather than wrapping.
std::optional<PayloadSpan> find_payload(std::string_view file) {
  if (file.size() < trailer_size) return std::nullopt;
  if (file.substr(file.size() - 8) != data_file_magic) return std::nullopt;
  const std::uint64_t length = read_le64(file.data() + file.size() - trailer_size);
  const std::uint64_t room = file.size() - trailer_size;
  if (length > room) return std::nullopt;
  return PayloadSpan{static_cast<std::size_t>(room - length), static_cast<std::size_t>(length)};
}

// replace_extension receives the old extension plus the suffix, so a path with no extension, such
// as "Lumivane", becomes "Lumivane.new".
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  auto sibling = path;
  sibling.replace_extension(path.extension().string() + std::string(suffix));
  return sibling;
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                        std::size_t cap) {
  // The checks run on the opened descriptor, so the type tested is that of the file that is
  // actually read, and O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return last_error();
  if (S_ISDIR(status.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return std::unexpected("not a regular file");
  // One byte beyond cap is read so that a larger file can be detected; the default cap is the
  // maximum minus one, so adding one cannot overflow.
  const std::size_t limit = cap + 1;
  std::string content;
  if (status.st_size > 0) {
    content.reserve(std::min(static_cast<std::size_t>(status.st_size), limit));
  }
  char buffer[65536];
  while (content.size() < limit) {
    const ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - content.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  // Only a file of at least cap + 1 bytes can get here.
  if (content.size() > cap) return std::unexpected("file too large");
  return content;
}

// Any failure, whether in reading, in the trailer or in parsing, gives nothing and its text is
// dropped; a parsed document always leaves with version 1, whatever it held.
std::optional<Settings> try_load_settings_file(const std::filesystem::path& path) {
  auto file = read_whole_file(path);
  if (!file) return std::nullopt;
  const auto span = find_payload(*file);
  if (!span) return std::nullopt;
  auto settings = read_settings_text(std::string_view(*file).substr(span->offset, span->length));
  if (!settings) return std::nullopt;
  settings->version = 1;
  return std::move(*settings);
}

Settings load_settings_file(const std::filesystem::path& path) {
  return try_load_settings_file(path).value_or(Settings{});
}

std::expected<void, std::string> write_data_file(const std::filesystem::path& path,
                                                 std::string_view payload) {
  // The old file's prefix is kept; a file without a valid trailer is kept whole as the prefix.
  std::string content;
  struct stat status {};
  // When the file exists but cannot be read, the write fails rather than losing the prefix; when
  // it is missing, the new file is payload and trailer only.
  if (::stat(path.c_str(), &status) == 0) {
    auto old = read_whole_file(path);
    if (!old) return std::unexpected(std::move(old.error()));
    const auto span = find_payload(*old);
    content = std::move(*old);
    // Cutting at the payload's offset drops the old payload and trailer together.
    if (span) content.resize(span->offset);
  }
  // Appended in the same layout that find_payload reads back.
  content.reserve(content.size() + payload.size() + trailer_size);
  content += payload;
  append_le64(content, payload.size());
  content += data_file_magic;

  const auto fresh = path_with_suffix(path, ".new");
  {
    // A fresh file each time: a FIFO or a link left under the sibling's name is never opened.
    ::unlink(fresh.c_str());
    // With O_EXCL the open fails rather than reuse anything that appeared under that name after
    // the unlink; the new file's mode is 0666 less the umask.
    UniqueFd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid()) return last_error();
    // A partial sibling would keep a full disk full until the next try.
    const auto drop_fresh = [&](std::expected<void, std::string> failed) {
      // The descriptor is closed before the unlink.
      fd.reset();
      ::unlink(fresh.c_str());
      return failed;
    };
    if (auto written = write_all(fd.get(), content); !written) return drop_fresh(written);
    // Only an interrupted call is retried; any other fchmod failure is passed over and the write
    // goes on.
    while (::fchmod(fd.get(), 0755) != 0 && errno == EINTR) {
    }
    // On disk before the rename, so a crash never leaves an empty file in its place.
    if (::fsync(fd.get()) != 0) return drop_fresh(last_error());
  }
  // The rename replaces the target in one step, so readers see either the old file or the new one.
  if (rename_path(fresh, path)) {
    sync_folder(path);
    return {};
  }
  // Fallback: park the current file as ".old", then move the new one in.
  const auto parked = path_with_suffix(path, ".old");
  ::unlink(parked.c_str());
  // If parking fails, the old file is still in place and only the sibling is removed.
  if (!rename_path(path, parked)) {
    auto error = last_error();
    ::unlink(fresh.c_str());
    return error;
  }
  if (!rename_path(fresh, path)) {
    // The error is taken before the restoring rename, whose own errno would otherwise replace it.
    auto error = last_error();
    rename_path(parked, path);
    return error;
  }
  sync_folder(path);
  return {};
}

}  // namespace lumivane
