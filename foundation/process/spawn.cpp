/*
 * Finds and starts child programs through posix_spawn without a shell, and holds their pids until
 * they are reaped. find_program resolves a name against the shared routing, then PATH. spawn_child
 * checks the texts, resolves the path, wires the pipes and file actions, and spawns. A
 * ChildProcess then waits for the child or, when dropped, hands its pid to a detached reaper
 * thread. The routing is swapped whole behind an atomic shared pointer, so a lookup keeps the set
 * it loaded even if set_program_routing replaces it meanwhile.
 */
#include "foundation/process/spawn.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

extern char** environ;

namespace lumivane {

namespace {

// Held through a pointer that is never freed, so lookups from threads still running at exit never
// touch a destroyed object. The first routing is empty, so every name goes to PATH.
std::atomic<std::shared_ptr<const ProgramRouting>>& current_routing() {
  static auto* routing = new std::atomic<std::shared_ptr<const ProgramRouting>>(
      std::make_shared<const ProgramRouting>());  // never destroyed
  return *routing;
}

// 0 when `path` is an executable file, otherwise why it cannot be started.
int check_executable(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  // stat follows symbolic links. A directory, or a file without execute permission, counts as
  // present but not runnable, which callers tell apart from ENOENT.
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

// Like execvp: the first executable candidate wins; EACCES when a candidate existed but could
// not be run, ENOENT when there was none.
std::expected<std::filesystem::path, int> search_path(std::string_view name) {
  const char* variable = std::getenv("PATH");
  std::string_view path = variable != nullptr ? variable : "/bin:/usr/bin";
  int error = ENOENT;
  while (true) {
    const std::size_t colon = path.find(':');
    const std::string_view entry = path.substr(0, colon);
    // An empty entry stands for the current directory: PATH "/a::/b" tries /a/name, then ./name,
    // then /b/name.
    const auto candidate = std::filesystem::path(entry.empty() ? "." : entry) / name;
    const int found = check_executable(candidate);
    if (found == 0) return candidate;
    // Once any candidate was present but not runnable, the answer stays EACCES even if later
    // entries are missing.
    if (found == EACCES) error = EACCES;
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return std::unexpected(error);
}

// Restores what exec does not reset for the child: the signal mask, and ignored signals.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    // An empty mask, so the child starts with no signal blocked, whatever the spawning thread
    // blocks.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // These signals are set back to their default action in the child, undoing any ignore this
    // process set. The flags set afterwards are what make both settings take effect.
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2}) {
      sigaddset(&defaults, signal);
    }
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

std::expected<std::pair<UniqueFd, UniqueFd>, int> make_pipe() {
  int ends[2];
  // Close-on-exec from the start: a child spawned by another thread meanwhile never holds
  // this pipe open (which would keep its reader from ever seeing the end).
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(errno);
  return std::pair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace

void set_program_routing(ProgramRouting routing) {
  current_routing().store(std::make_shared<const ProgramRouting>(std::move(routing)));
}

std::expected<std::filesystem::path, int> find_program(std::string_view name) {
  if (name.empty()) return std::unexpected(ENOENT);
  if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);
  const auto routed = current_routing().load();
  int found = ENOENT;
  if (!routed->folder.empty()) {
    const auto candidate = routed->folder / name;
    found = check_executable(candidate);
    if (found == 0) return candidate;
  }
  // A name kept to the folder never reaches PATH. With folder /opt/x and only_there {"tool"}, a
  // missing /opt/x/tool gives ENOENT and a non-runnable one gives EACCES.
  if (std::ranges::find(routed->only_there, name) != routed->only_there.end()) {
    return std::unexpected(found == EACCES ? EACCES : ENOENT);
  }
  return search_path(name);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child this object held is handed to a reaper before the other pid is taken. The self
    // check keeps a self-move from dropping its own child.
    reap_in_background();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { reap_in_background(); }

void ChildProcess::kill(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::expected<int, int> ChildProcess::wait() {
  if (pid_ <= 0) return std::unexpected(ECHILD);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  // Marked as reaped, so the destructor does not wait for a pid that may by now belong to another
  // process.
  pid_ = -1;
  return status;
}

void ChildProcess::reap_in_background() noexcept {
  if (pid_ <= 0) return;
  // The pid is cleared before the thread starts, so even when no thread can be made this object no
  // longer claims the child.
  const pid_t pid = std::exchange(pid_, -1);
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the child stays a zombie until this process ends.
  }
}

std::expected<SpawnedChild, int> spawn_child(std::string_view program,
                                             const std::vector<std::string>& args,
                                             ChildStreams streams) {
  // The child would see each text cut at its first NUL and act on another value.
  const auto holds_nul = [](std::string_view text) { return text.contains('\0'); };
  if (holds_nul(program) || std::ranges::any_of(args, holds_nul)) return std::unexpected(EINVAL);
  const auto path = find_program(program);
  if (!path) return std::unexpected(path.error());

  FileActions actions;
  SpawnedChild spawned;
  UniqueFd output_write;
  UniqueFd error_write;
  if (streams == ChildStreams::captured) {
    auto output = make_pipe();
    if (!output) return std::unexpected(output.error());
    auto error = make_pipe();
    if (!error) return std::unexpected(error.error());
    spawned.output = std::move(output->first);
    // Only the read ends go to the caller. The child gets the write ends through dup2 onto its
    // descriptors 1 and 2, which drops close-on-exec on those copies only.
    output_write = std::move(output->second);
    spawned.error = std::move(error->first);
    error_write = std::move(error->second);
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), output_write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), error_write.get(), STDERR_FILENO);
  }
  // Descriptors opened elsewhere without close-on-exec stay out of the child too.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

  std::string argv0(program);
  std::vector<char*> argv;
  // argv[0] is a writable copy of the name as given, not the resolved path. Args {"-e", "x"} give
  // {name, "-e", "x", nullptr}, hence two slots beyond the arguments.
  argv.reserve(args.size() + 2);
  argv.push_back(argv0.data());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  static const auto* attributes = new SpawnAttributes;
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, path->c_str(), actions.get(), attributes->get(), argv.data(), environ);
  // posix_spawn returns its error number instead of setting errno, so it is passed on as it is.
  if (failed != 0) return std::unexpected(failed);
  spawned.process = ChildProcess(pid);
  return spawned;
}

std::expected<ChildProcess, int> spawn_program(std::string_view program,
                                               const std::vector<std::string>& args) {
  // No pipes are made, so only the process is kept from the SpawnedChild.
  auto spawned = spawn_child(program, args, ChildStreams::inherit);
  if (!spawned) return std::unexpected(spawned.error());
  return std::move(spawned->process);
}

}  // namespace lumivane
