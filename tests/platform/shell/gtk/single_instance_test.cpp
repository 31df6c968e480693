// The single-instance folder must be private; the lock is seen from another process.
#include "platform/shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumivane::shell::gtk {
namespace {

namespace fs = std::filesystem;

// Points XDG_RUNTIME_DIR at a fresh temporary directory for each test, then restores the variable
// and deletes the directory afterwards.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumivane-si-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created path.
    runtime_ = mkdtemp(pattern);
    // An unset variable is saved as empty, and TearDown then unsets it; an empty value that was
    // set is also restored as unset.
    saved_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }
    fs::remove_all(runtime_);
  }
  fs::path runtime_;
  std::string saved_;
};

TEST_F(SingleInstanceTest, FolderIsCreatedPrivate) {
  const fs::path folder = instance_folder();
  EXPECT_EQ(folder, runtime_ / "lumivane");
  struct stat info {};
  // lstat inspects the entry itself rather than following a link, and the permission bits must be
  // exactly 0700.
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, FolderOpenToOthersOrALinkIsNotUsed) {
  fs::create_directory(runtime_ / "lumivane");
  chmod((runtime_ / "lumivane").c_str(), 0755);
  // A folder that others can read, or a link to a private folder, is not used, so instance_folder
  // answers with some other path.
  EXPECT_NE(instance_folder(), runtime_ / "lumivane");
  fs::remove(runtime_ / "lumivane");
  fs::create_directory(runtime_ / "elsewhere");
  chmod((runtime_ / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(runtime_ / "elsewhere", runtime_ / "lumivane");
  EXPECT_NE(instance_folder(), runtime_ / "lumivane");
}

TEST_F(SingleInstanceTest, LockHeldByAnotherProcessIsSeen) {
  EXPECT_FALSE(SingleInstance::held_elsewhere());
  const fs::path lock = instance_folder() / "instance.lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child takes the exclusive lock itself and only then writes to the pipe, so the parent
    // checks only after the lock is held.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    pause();  // until the parent ends it
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_TRUE(SingleInstance::held_elsewhere());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // After SIGKILL and waitpid, the child's descriptor is closed and its flock released, so the
  // lock is no longer seen.
  EXPECT_FALSE(SingleInstance::held_elsewhere());
  close(ready[0]);
  close(ready[1]);
}

// In a child with a /tmp of its own (a private mount), so the machine's /tmp is never touched.
// Answers 0 when every check held; otherwise the number of the first that failed.
int another_users_folder_checks() {
  // A new mount namespace is created, with mounts made private so the fresh tmpfs on /tmp stays
  // inside it; any failure returns 77, which the test turns into a skip.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
      mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
    return 77;
  }
  const std::string taken = "/tmp/lumivane-" + std::to_string(getuid());
  const pid_t other = fork();
  if (other == 0) {  // the second user takes the name first
    // The group is dropped before the user, because once the uid is no longer 0 the gid can no
    // longer be changed.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
    _exit(mkdir(taken.c_str(), 0700) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(other, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 2;
  // With no runtime directory set, the folder is expected under XDG_CACHE_HOME instead of the /tmp
  // name the other user took.
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_CACHE_HOME", "/tmp/cache", 1);

  const fs::path folder = instance_folder();
  if (folder != "/tmp/cache/lumivane-instance") return 3;
  struct stat info {};
  // The folder must belong to this process's uid and carry mode 0700.
  if (lstat(folder.c_str(), &info) != 0 || info.st_uid != getuid() ||
      (info.st_mode & 0777) != 0700) {
    return 4;
  }
  if (SingleInstance::held_elsewhere()) return 5;
  int ready[2];
  if (pipe(ready) != 0) return 6;
  const pid_t first = fork();
  if (first == 0) {  // the first instance
    // The first instance acquires in its own process and reports through the pipe, then pauses so
    // its lock stays held while the parent looks.
    SingleInstance instance;
    const bool primary = instance.acquire_or_notify({}) == SingleInstance::Outcome::primary;
    (void)!write(ready[1], primary ? "p" : "x", 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  const bool primary = read(ready[0], &byte, 1) == 1 && byte == 'p';
  const bool seen = SingleInstance::held_elsewhere();  // what a second launch would see
  // The child is killed and reaped before the results are judged, so no early return leaves it
  // running.
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  if (!primary) return 7;
  if (!seen) return 8;
  return 0;
}

TEST(SingleInstanceFolder, AFolderTakenByAnotherUserDoesNotStopSingleInstance) {
  // Switching to another user id needs root, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "acting as a second user needs root";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The checks run in a forked child, so the unshare, the mounts and the environment changes never
  // reach the test process.
  if (child == 0) _exit(another_users_folder_checks());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
}

}  // namespace
}  // namespace lumivane::shell::gtk
