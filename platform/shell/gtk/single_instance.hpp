// One running instance per user: a lock file and a Unix socket in a private runtime folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumivane::shell::gtk {

// The private folder: XDG_RUNTIME_DIR/lumivane, else /tmp/lumivane-UID; created 0700 and
// checked (a directory owned by the user, no access for others). Empty when unusable.
std::filesystem::path instance_folder();

class SingleInstance {
 public:
  enum class Outcome { primary, notified, unavailable };
  using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;

  SingleInstance() = default;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock and starts listening (primary), or hands args and the working directory to
  // the running instance (notified). Unavailable: no private folder; the program runs alone.
  Outcome acquire_or_notify(const std::vector<std::string>& args);
  // Messages of later launches, delivered on the GLib main loop (peer uid checked).
  void set_handler(Handler handler) { handler_ = std::move(handler); }
  // Removes the socket; the lock goes with the process.
  void release();

  // Whether another process holds the lock now.
  static bool held_elsewhere();

 private:
  void accept_one();

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::filesystem::path socket_path_;
  Handler handler_;
};

}  // namespace lumivane::shell::gtk
