// The machine state's locked store: the flock, the file, this process's cache, and the
// transactions over the document.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <system_error>

#include "foundation/support/home.hpp"
#include "foundation/support/utf8.hpp"
#include "platform/mac/internal.hpp"
#include "platform/mac/machine.hpp"
#include "platform/mac/machine_internal.hpp"

namespace lumivane::mac::machine {

namespace {

using nlohmann::json;

// Strings (and keys) that are not valid UTF-8 get U+FFFD in place of the bad bytes, so that the
// text always parses back: the tools store what their command lines hand them.
void make_valid_utf8(json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    if (std::string valid = lumivane::lossy_utf8(text); valid != text) text = std::move(valid);
  } else if (value.is_array()) {
    for (auto& element : value) make_valid_utf8(element);
  } else if (value.is_object()) {
    bool renamed = false;
    for (auto& [key, member] : value.items()) {
      make_valid_utf8(member);
      renamed = renamed || lumivane::lossy_utf8(key) != key;
    }
    if (!renamed) return;
    json fixed = json::object();
    for (auto& [key, member] : value.items()) fixed[lumivane::lossy_utf8(key)] = std::move(member);
    value = std::move(fixed);
  }
}

}  // namespace

namespace detail {

std::string errno_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

std::expected<FileLock, std::string> FileLock::take(bool exclusive) {
  const auto path = lock_file();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ENOENT) {  // the folder first (the frontmost tracker polls: no stat)
    const auto dir = path.parent_path();
    std::error_code ec;
    if (std::filesystem::create_directories(dir, ec)) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    if (ec) return std::unexpected("cannot create " + dir.string() + ": " + ec.message());
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  if (fd < 0) return std::unexpected(errno_text("cannot open", path, errno));
  while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) {
      int error = errno;
      ::close(fd);
      return std::unexpected(errno_text("cannot lock", path, error));
    }
  }
  return FileLock(fd);
}

std::optional<Stamp> FileLock::stamp() const {
  char text[64];
  ssize_t n = 0;
  do {
    n = ::pread(fd_, text, sizeof text, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  const char* end = text + n;
  Stamp stamp;
  auto [after_epoch, epoch_error] = std::from_chars(text, end, stamp.epoch);
  if (epoch_error != std::errc() || after_epoch == end || *after_epoch != ' ') return std::nullopt;
  auto [after_changes, changes_error] = std::from_chars(after_epoch + 1, end, stamp.changes);
  if (changes_error != std::errc() || after_changes == end || *after_changes != '\n') {
    return std::nullopt;
  }
  if (stamp.epoch == 0) return std::nullopt;
  return stamp;
}

std::expected<Stamp, std::string> FileLock::count_change() const {
  Stamp next = stamp().value_or(Stamp{});
  if (next.epoch == 0) {
    std::random_device random;
    while (next.epoch == 0) next.epoch = (std::uint64_t{random()} << 32) | random();
  }
  ++next.changes;
  const std::string text = std::to_string(next.epoch) + " " + std::to_string(next.changes) + "\n";
  ssize_t n = 0;
  do {
    n = ::pwrite(fd_, text.data(), text.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(text.size()) ||
      ::ftruncate(fd_, static_cast<off_t>(text.size())) != 0) {
    return std::unexpected(
        errno_text("cannot write", lock_file(),
                   n < 0 || n == static_cast<ssize_t>(text.size()) ? errno : EIO));
  }
  return next;
}

std::expected<std::optional<std::string>, std::string> read_bytes(
    const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(errno_text("cannot open", path, errno));
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return std::unexpected(errno_text("cannot read", path, error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

std::expected<void, std::string> write_replace(const std::filesystem::path& path,
                                               std::string_view bytes) {
  auto temp = path;
  temp += ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text("cannot create", temp, errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return std::unexpected(errno_text("cannot write", temp, error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(errno_text("cannot write", temp, errno));
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    return std::unexpected(errno_text("cannot replace", path, errno));
  }
  return {};
}

std::string json_text(Document doc, lumivane::json::Layout layout) {
  make_valid_utf8(doc);
  return lumivane::json::to_text(doc, layout);
}

std::int64_t integer_member(const json& object, const char* key, std::int64_t fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  return it->get<std::int64_t>();
}

}  // namespace detail

namespace {

using detail::FileLock;
using detail::integer_member;
using detail::read_bytes;
using detail::write_replace;
using internal::is_true;

// Also leaves `doc` as it will read back, for the cache.
std::string document_text(Document& doc) {
  make_valid_utf8(doc);
  return lumivane::json::to_text(doc, lumivane::json::Layout::indented) + "\n";
}

// What a stat tells of the state file: only a guard against edits made around this API (a test
// writing the file), since times are coarse and a rename may reuse the inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

std::optional<FileId> file_id(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino, st.st_size,
                std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// This process's last parse, keyed by the file and its bytes, and by the lock's stamp and the
// file's id it was read under: when both are unchanged the file is not read again.
struct Cache {
  std::mutex mutex;
  std::filesystem::path path;
  std::string bytes;
  std::shared_ptr<const Document> doc;
  std::optional<detail::Stamp> stamp;
  std::optional<FileId> id;
};

Cache& cache() {
  static auto* instance = new Cache();  // never destroyed: detached threads may still read
  return *instance;
}

// The cached parse when the lock's stamp and the file's id are those it was read under.
std::shared_ptr<const Document> unchanged(const std::filesystem::path& path,
                                          const std::optional<detail::Stamp>& stamp,
                                          const std::optional<FileId>& id) {
  if (!stamp || !id) return nullptr;
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.doc && c.path == path && c.stamp == stamp && c.id == id) return c.doc;
  return nullptr;
}

// The cached parse when `bytes` are those it was parsed from; it is then known to go with
// `stamp` and `id`.
std::shared_ptr<const Document> cached(const std::filesystem::path& path, const std::string& bytes,
                                       const std::optional<detail::Stamp>& stamp,
                                       const std::optional<FileId>& id) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (!c.doc || c.path != path || c.bytes != bytes) return nullptr;
  c.stamp = stamp;
  c.id = id;
  return c.doc;
}

void remember(const std::filesystem::path& path, std::string bytes,
              std::shared_ptr<const Document> doc, const std::optional<detail::Stamp>& stamp,
              const std::optional<FileId>& id) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.path = path;
  c.bytes = std::move(bytes);
  c.doc = std::move(doc);
  c.stamp = stamp;
  c.id = id;
}

// Writes the document under the exclusive lock `lock`, counts the change and remembers it.
std::expected<void, std::string> write_locked(const FileLock& lock,
                                              const std::filesystem::path& path, std::string text,
                                              Document doc) {
  if (auto written = write_replace(path, text); !written) return written;
  auto stamp = lock.count_change();
  if (!stamp) return std::unexpected(std::move(stamp.error()));
  remember(path, std::move(text), std::make_shared<const Document>(std::move(doc)), *stamp,
           file_id(path));
  return {};
}

std::optional<Document> parse_document(const std::string& bytes) {
  auto doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

// With the exclusive lock held: the document, always read again (a parse is reused when the
// bytes are the same), seeded (and written) when missing or broken.
std::expected<Document, std::string> load_locked(const FileLock& lock) {
  const auto path = state_file();
  const auto stamp = lock.stamp();
  const auto id = file_id(path);
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (*bytes) {
    if (auto hit = cached(path, **bytes, stamp, id)) return *hit;
    if (auto doc = parse_document(**bytes)) return std::move(*doc);
    auto broken = path;
    broken += ".broken";
    std::cerr << "emulated Mac: " << path.string() << " is not a JSON object; kept as "
              << broken.string() << " and seeded again\n";
    ::rename(path.c_str(), broken.c_str());
  }
  Document doc = seed();
  std::string text = document_text(doc);
  if (auto written = write_locked(lock, path, std::move(text), doc); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return doc;
}

}  // namespace

std::filesystem::path folder() { return lumivane::home_folder() / ".emulated-mac"; }
std::filesystem::path state_file() { return folder() / "machine.json"; }
std::filesystem::path lock_file() { return folder() / "machine.lock"; }
std::filesystem::path log_file() { return folder() / "log.jsonl"; }

std::expected<std::shared_ptr<const Document>, std::string> snapshot() {
  const auto path = state_file();
  {
    auto lock = FileLock::take(false);
    if (!lock) return std::unexpected(std::move(lock.error()));
    const auto stamp = lock->stamp();
    const auto id = file_id(path);
    if (auto hit = unchanged(path, stamp, id)) return hit;
    auto bytes = read_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (*bytes) {
      if (auto hit = cached(path, **bytes, stamp, id)) return hit;
      if (auto doc = parse_document(**bytes)) {
        auto shared = std::make_shared<const Document>(std::move(*doc));
        remember(path, std::move(**bytes), shared, stamp, id);
        return shared;
      }
    }
  }
  // Missing or broken: seed under the exclusive lock (another process may have done it).
  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto doc = load_locked(*lock);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return std::make_shared<const Document>(std::move(*doc));
}

std::expected<void, std::string> update(const std::function<void(Document&)>& change) {
  auto lock = FileLock::take(true);
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto loaded = load_locked(*lock);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  Document doc = *loaded;
  change(doc);
  if (doc == *loaded) return {};
  doc["generation"] = integer_member(doc, "generation", 0) + 1;
  std::string text = document_text(doc);
  return write_locked(*lock, state_file(), std::move(text), std::move(doc));
}

std::expected<void, std::string> reset() {
  return update([](Document& doc) {
    auto generation = integer_member(doc, "generation", 0);
    doc = seed();
    doc["generation"] = generation;
  });
}

std::expected<void, std::string> attach_program(pid_t pid) {
  return update([pid](Document& doc) {
    auto& apps = doc["applications"];
    if (!apps.is_array()) return;
    for (auto& app : apps) {
      if (!app.is_object() || !is_true(app, "self")) continue;
      const json old = app.value("pid", json());
      app["pid"] = pid;
      if (doc.value("frontmost_pid", json()) == old && !old.is_null()) doc["frontmost_pid"] = pid;
      return;
    }
  });
}

}  // namespace lumivane::mac::machine
