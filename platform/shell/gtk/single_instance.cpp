/*
 * Keeps one running instance per user. The first launch takes an exclusive flock on a lock file in
 * a private per-user folder and listens on a Unix socket beside it. Later launches fail to get the
 * lock and send their working directory and arguments over that socket instead. The listener
 * accepts connections through the GLib main loop, checks the peer's uid, and reads without
 * blocking until end of stream, the size cap or a timeout. finish then splits the bytes on NUL and
 * passes them to handler_; release stops listening and removes the socket.
 */
#include "platform/shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/support/home.hpp"

namespace lumivane::shell::gtk {
namespace {

namespace fs = std::filesystem;

// The time a connected launch has to send everything before whatever has arrived is delivered.
constexpr guint peer_timeout_ms = 2000;
// Reading one message stops once it reaches 1 MiB.
constexpr std::size_t message_cap = 1u << 20;

// Creates the folder with mode 0700 if it is missing. It is accepted only as a real directory
// (lstat, so not a symlink) owned by this user, with no group or other permission bits.
bool private_folder(const fs::path& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Returns false when the path and its terminating NUL do not fit in sun_path, rather than
// truncating it.
bool fill_address(const fs::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Every message: the working directory then each argument, each ended by a NUL byte.
std::string encode(const std::vector<std::string>& args) {
  // Example: working directory "/w" with args {"app","x"} gives "/w\0app\0x\0". If current_path
  // fails, the first field is empty.
  std::string message;
  std::error_code error;
  message += fs::current_path(error).string();
  message.push_back('\0');
  for (const std::string& arg : args) {
    message += arg;
    message.push_back('\0');
  }
  return message;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send of 0 bytes counts as failure, so the loop cannot spin.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Returns true only when the whole message was written and the other end then closed or sent
// within the wait.
bool notify(const fs::path& socket_path, const std::string& message) {
  sockaddr_un address;
  if (!fill_address(socket_path, address)) return false;
  struct stat info {};
  // Connects only to a path that exists as a socket file.
  if (::lstat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool delivered = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      write_all(fd, message)) {
    ::shutdown(fd, SHUT_WR);
    // Wait (bounded) for the running instance to close its end: it has the message then.
    pollfd waiting{fd, POLLIN, 0};
    char byte;
    // An orderly close (recv returns 0) counts as delivered; a poll timeout or error does not.
    delivered = ::poll(&waiting, 1, 2000) > 0 && ::recv(fd, &byte, 1, 0) >= 0;
  }
  ::close(fd);
  return delivered;
}

}  // namespace

// The first folder that passes private_folder is used: $XDG_RUNTIME_DIR/lumivane, then
// /tmp/lumivane-UID, then lumivane-instance in the user's cache. An empty path means none passed.
fs::path instance_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && fs::path(runtime).is_absolute()) {
    fs::path folder = fs::path(runtime) / "lumivane";
    if (private_folder(folder)) return folder;
  }
  fs::path folder = "/tmp/lumivane-" + std::to_string(::getuid());
  if (private_folder(folder)) return folder;
  // The name in /tmp is anyone's to take first; the user's own cache is not.
  fs::path cache;
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  if (cache_home && *cache_home && fs::path(cache_home).is_absolute()) {
    cache = cache_home;
  } else if (const fs::path home = home_folder(); home.is_absolute()) {
    cache = home / ".cache";
  } else {
    return {};
  }
  std::error_code ignored;
  // Errors are ignored here; private_folder below decides whether the folder is usable.
  fs::create_directories(cache, ignored);
  folder = cache / "lumivane-instance";
  if (private_folder(folder)) return folder;
  return {};
}

// O_NOFOLLOW refuses a symlink at the lock path. The file serves only as a flock target and holds
// no content.
int open_lock(const fs::path& folder) {
  return ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                0600);
}

// A probe: returns true only when flock fails with EWOULDBLOCK. A missing folder or an open error
// reads as no instance running.
bool SingleInstance::held_elsewhere() {
  const fs::path folder = instance_folder();
  if (folder.empty()) return false;
  const int fd = open_lock(folder);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // releases the probe's lock, if it got one
  return held;
}

SingleInstance::Outcome SingleInstance::acquire_or_notify(const std::vector<std::string>& args) {
  const fs::path folder = instance_folder();
  if (folder.empty()) return Outcome::unavailable;
  socket_path_ = folder / "instance.sock";
  lock_fd_ = open_lock(folder);
  if (lock_fd_ < 0) return Outcome::unavailable;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    // The running instance may still be starting: give its socket a few moments.
    const std::string message = encode(args);
    // Up to 20 tries, 100 ms apart, each with notify's own wait; notified is returned even if
    // every try failed.
    for (int attempt = 0; attempt < 20 && !notify(socket_path_, message); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Outcome::notified;
  }
  ::unlink(socket_path_.c_str());
  sockaddr_un address;
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0 || !fill_address(socket_path_, address) ||
      ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return Outcome::primary;  // alone all the same: later launches find the lock held
  }
  ::chmod(socket_path_.c_str(), 0600);
  // The listen socket is non-blocking, so accept_one simply returns when no connection is waiting.
  watch_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        try {
          static_cast<SingleInstance*>(self)->accept_one();
        } catch (...) {
        }
        return G_SOURCE_CONTINUE;
      },
      this);
  return Outcome::primary;
}

// One connection being read. watch and timer are GLib source ids, set to 0 once that source
// removes itself, so finish never removes a source twice.
struct SingleInstance::Peer {
  SingleInstance* owner;
  int fd;
  std::string message;
  guint watch = 0;
  guint timer = 0;
};

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::accept_one() {
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  ucred peer_cred{};
  socklen_t length = sizeof peer_cred;
  // Connections from other users are closed without reading.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer_cred, &length) != 0 ||
      peer_cred.uid != ::getuid()) {
    ::close(fd);
    return;
  }
  // A launch sends a few hundred bytes and closes its end; its bytes are taken as they come,
  // so a peer that sends nothing holds only its own slot, never the main loop.
  auto peer = std::make_unique<Peer>(Peer{this, fd, {}, 0, 0});
  Peer* raw = peer.get();
  raw->watch = g_unix_fd_add(
      fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* reading = static_cast<Peer*>(data);
        try {
          char buffer[4096];
          // Reads until EAGAIN, which waits for the next wakeup, or until end of stream, an error
          // or the cap, each of which finishes the peer.
          while (reading->message.size() < message_cap) {
            const ssize_t n = ::recv(reading->fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;  // the rest comes later
            if (n <= 0) break;
            reading->message.append(buffer, static_cast<std::size_t>(n));
          }
          // Set to 0 because returning G_SOURCE_REMOVE already removes this source.
          reading->watch = 0;
          reading->owner->finish(reading, true);
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      raw);
  raw->timer = g_timeout_add(
      peer_timeout_ms,
      [](gpointer data) -> gboolean {
        auto* late = static_cast<Peer*>(data);
        try {
          late->timer = 0;
          // Setting timer to 0 first keeps finish from removing the source that is running now.
          late->owner->finish(late, true);  // what arrived in time, as a bounded read had it
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      raw);
  peers_.push_back(std::move(peer));
}

// Removes any remaining sources, closes the fd and erases the Peer; peer is dangling afterwards,
// which is why the message is moved out first. Splitting "/w\0app\0x\0" gives cwd "/w" and args
// {"app","x"}; bytes after the last NUL are dropped.
void SingleInstance::finish(Peer* peer, bool deliver) {
  if (peer->watch) g_source_remove(peer->watch);
  if (peer->timer) g_source_remove(peer->timer);
  ::close(peer->fd);
  std::string message = std::move(peer->message);
  std::erase_if(peers_, [peer](const std::unique_ptr<Peer>& held) { return held.get() == peer; });
  if (!deliver) return;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = message.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(message.substr(start, end - start));
  }
  // Nothing is delivered for a message with no NUL or when no handler is set.
  if (parts.empty() || !handler_) return;
  std::string cwd = std::move(parts.front());
  parts.erase(parts.begin());
  handler_(std::move(parts), std::move(cwd));
}

// Each field is reset as it is released, so calling this again does nothing more; open peers are
// finished without delivery.
void SingleInstance::release() {
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  while (!peers_.empty()) finish(peers_.back().get(), false);
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  listen_fd_ = -1;
}

}  // namespace lumivane::shell::gtk
