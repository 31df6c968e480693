// One running instance per user: a lock file and a Unix socket in a private runtime folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivane::shell::gtk {

// The private folder: XDG_RUNTIME_DIR/lumivane, else /tmp/lumivane-UID, else (when that name
// is taken, by another user for one) lumivane-instance in the user's cache folder; created
// 0700 and checked with lstat (a directory, not a link, owned by the user, no access for
// others). Empty when none is usable.
std::filesystem::path instance_folder();

class SingleInstance {
 public:
  enum class Outcome { primary, notified, unavailable };
  using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;

  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock and starts listening (primary), or hands args and the working directory to
  // the running instance (notified). Unavailable: no private folder; the program runs alone.
  Outcome acquire_or_notify(const std::vector<std::string>& args);
  // Messages of later launches, delivered on the GLib main loop (peer uid checked). Each peer
  // is read as its bytes arrive, never waited for; one silent for 2 s is dropped.
  void set_handler(Handler handler) { handler_ = std::move(handler); }
  // Removes the socket and drops the peers being read; the lock goes with the process.
  void release();

  // Whether another process holds the lock now.
  static bool held_elsewhere();

 private:
  struct Peer;
  void accept_one();
  void finish(Peer* peer, bool deliver);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::filesystem::path socket_path_;
  Handler handler_;
  std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace lumivane::shell::gtk
