// The single-instance folder must be private; the lock is seen from another process.
#include "platform/shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumivane::shell::gtk {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp creates a fresh private folder each time. XDG_RUNTIME_DIR points at it so that
    // instance_folder() resolves inside it.
    char pattern[] = "/tmp/lumivane-si-XXXXXX";
    runtime_ = mkdtemp(pattern);
    // An unset variable is saved as empty. TearDown then unsets it, and it also unsets a variable
    // that was set to an empty string.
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
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  // Only the permission bits are compared: 0700 means read, write and search for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A folder that others can read, or a link even to a private folder, must make instance_folder()
// return some other path.
TEST_F(SingleInstanceTest, FolderOpenToOthersOrALinkIsNotUsed) {
  fs::create_directory(runtime_ / "lumivane");
  chmod((runtime_ / "lumivane").c_str(), 0755);
  EXPECT_NE(instance_folder(), runtime_ / "lumivane");
  // The open folder is removed first so the link can take its name.
  fs::remove(runtime_ / "lumivane");
  fs::create_directory(runtime_ / "elsewhere");
  chmod((runtime_ / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(runtime_ / "elsewhere", runtime_ / "lumivane");
  EXPECT_NE(instance_folder(), runtime_ / "lumivane");
}

TEST_F(SingleInstanceTest, LockHeldByAnotherProcessIsSeen) {
  // Before any other process holds the lock, nobody else holds it.
  EXPECT_FALSE(SingleInstance::held_elsewhere());
  const fs::path lock = instance_folder() / "instance.lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child takes the exclusive lock and then writes one byte. The parent waits for that byte,
  // so its check cannot run before the lock is held.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    pause();  // until the parent ends it
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_TRUE(SingleInstance::held_elsewhere());
  // Waiting for the killed child ensures its descriptor is closed, which releases the flock before
  // the last check.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(SingleInstance::held_elsewhere());
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace lumivane::shell::gtk
