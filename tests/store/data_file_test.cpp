/*
 * Tests the settings data file format and how a store handles it at start-up. A data file is an
 * arbitrary prefix, a JSON payload, the payload's length as eight little-endian bytes and the
 * eight-byte tag "LMVNDAT1". The helpers build such files byte by byte, so load_settings_file,
 * find_payload and write_data_file can be checked against exact contents. Each test gets a fresh
 * temporary folder from the fixture. SettingsStore instances are scoped, so their start-up
 * tidying, locking and release can be seen on the files in order.
 */
#include "src/store/data_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "src/store/settings_json.hpp"
#include "src/store/store.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane {
namespace {

using testing::read_file;
using testing::write_file;

// Least significant byte first: le64(2) gives the byte 02 followed by seven zero bytes, the length
// format the trailer expects.
std::string le64(std::uint64_t value) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The length covers only the payload, so the reader can skip any prefix; data_file("PRE", "{}") is
// 3 + 2 + 8 + 8 = 21 bytes with a stored length of 2.
std::string data_file(std::string_view prefix, std::string_view payload) {
  return std::string(prefix) + std::string(payload) + le64(payload.size()) + "LMVNDAT1";
}

Settings dark() {
  Settings s;
  s.general.theme = "dark";
  return s;
}

class DataFile : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_.path() / "Lumivane.data"; }
  // Uses the same naming helper as the code under test, giving names such as "Lumivane.data.new"
  // next to the data file.
  std::filesystem::path sibling(std::string_view suffix) const {
    return path_with_suffix(file(), suffix);
  }
  testing::TempDir dir_;
};

TEST_F(DataFile, LoadsTheDefaultsFromAnythingButAValidFile) {
  const std::string payload = settings_to_json(dark());
  const std::string valid = data_file("", payload);
  // Every case must fall back to the defaults. Fifteen bytes is shorter than the 16-byte trailer.
  // A length off by one, or the largest possible length, must be rejected rather than read before
  // the start of the file or wrap around. A payload followed by "x" or cut short is not valid
  // JSON.
  const struct {
    const char* name;
    std::string content;
  } broken[] = {
      {"15 bytes", std::string(15, 'x')},
      {"wrong magic", payload + le64(payload.size()) + "LMVNDAT2"},
      {"length past the edge by one", payload + le64(payload.size() + 1) + "LMVNDAT1"},
      {"largest length", payload + le64(std::numeric_limits<std::uint64_t>::max()) + "LMVNDAT1"},
      {"plain JSON", payload},
      {"payload followed by text", data_file("", payload + "x")},
      {"truncated payload", data_file("", payload.substr(0, payload.size() - 1))},
      {"empty payload", data_file("", "")},
  };
  EXPECT_EQ(load_settings_file(file()), Settings{}) << "no file";
  for (const auto& c : broken) {
    write_file(file(), c.content);
    EXPECT_EQ(load_settings_file(file()), Settings{}) << c.name;
  }
  write_file(file(), valid);
  EXPECT_EQ(load_settings_file(file()), dark());
  // Both a prefix and whitespace around the JSON are tolerated.
  write_file(file(), data_file("abc", " \n" + payload + "\r\t"));
  EXPECT_EQ(load_settings_file(file()), dark());
  // An unknown version number loads as version 1 rather than failing the load.
  write_file(file(), data_file("", R"({"version":7})"));
  EXPECT_EQ(load_settings_file(file()).version, 1u);
  // An empty object gives every field its default.
  write_file(file(), data_file("", "{}"));
  EXPECT_EQ(load_settings_file(file()), Settings{});
}

TEST_F(DataFile, TrailerEdges) {
  // Sixteen bytes of 'x' are the size of a trailer but do not carry its tag.
  EXPECT_EQ(find_payload(std::string(16, 'x')), std::nullopt);
  // The smallest valid file is the trailer alone, with an empty payload at offset 0.
  auto empty = find_payload(le64(0) + "LMVNDAT1");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->offset, 0u);
  EXPECT_EQ(empty->length, 0u);
  auto whole = find_payload("ab" + le64(2) + "LMVNDAT1");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->offset, 0u);
  // A length of 3 with only 2 bytes in front of the trailer is rejected.
  EXPECT_EQ(find_payload("ab" + le64(3) + "LMVNDAT1"), std::nullopt);
}

TEST_F(DataFile, SaveWritesPayloadAndTrailerKeepingThePrefix) {
  const std::string payload = settings_to_json(dark());
  ASSERT_TRUE(write_data_file(file(), payload));
  EXPECT_EQ(read_file(file()), data_file("", payload));
  struct stat status {};
  ASSERT_EQ(::stat(file().c_str(), &status), 0);
  // The 07777 mask also compares the setuid, setgid and sticky bits, so the file must have exactly
  // 0755.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(sibling(".new")));

  // A valid trailer after the prefix "PRE" means only the payload and trailer are replaced, and
  // "PRE" stays in front.
  write_file(file(), data_file("PRE", "{}"));
  ASSERT_TRUE(write_data_file(file(), payload));
  EXPECT_EQ(read_file(file()), data_file("PRE", payload));

  // A file without a valid trailer is kept whole in front; from then on it loads normally.
  write_file(file(), R"({"old":"json"})");
  ASSERT_TRUE(write_data_file(file(), payload));
  EXPECT_EQ(read_file(file()), data_file(R"({"old":"json"})", payload));
  EXPECT_EQ(load_settings_file(file()), dark());
}

TEST_F(DataFile, SaveFailsWithTheSystemsText) {
  write_file(dir_.path() / "plain", "x");
  auto written = write_data_file(dir_.path() / "plain" / "Lumivane.data", "{}");
  ASSERT_FALSE(written);
  // Errors carry the system's message and errno; here a path component is a plain file.
  EXPECT_EQ(written.error(), "Not a directory (os error 20)");
  // A folder sits at the data file's own path.
  std::filesystem::create_directory(file());
  written = write_data_file(file(), "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
}

// A full disk: the failed write takes its partial ".new" away at once and keeps the old file.
TEST_F(DataFile, AFullDiskLeavesNoPartialSibling) {
  // Skips rather than fails where the mount cannot be made.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const auto disk = dir_.path() / "disk";
  std::filesystem::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  // The destructor detaches the mount even when an ASSERT returns early, so the temporary folder
  // can still be removed.
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const auto path = disk / "Lumivane.data";
  const std::string small = settings_to_json(dark());
  ASSERT_TRUE(write_data_file(path, small));
  const std::string before = read_file(path);

  // The second attempt shows that the first left nothing behind that changes the outcome.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // 256 KiB of spaces cannot fit on the 64 KiB tmpfs, so the write fails partway through.
    auto written = write_data_file(path, std::string(256 * 1024, ' ') + small);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No space left on device (os error 28)");
    EXPECT_FALSE(std::filesystem::exists(path_with_suffix(path, ".new")));
    EXPECT_EQ(read_file(path), before);
  }
}

TEST_F(DataFile, SiblingNames) {
  // The suffix is appended to the whole file name; it does not take the place of ".data".
  EXPECT_EQ(path_with_suffix("/a/Lumivane.data", ".new"), "/a/Lumivane.data.new");
  EXPECT_EQ(path_with_suffix("/a/Lumivane.data", ".old"), "/a/Lumivane.data.old");
}

// tidy is passed through as tidy_siblings. The tests pass false to check that such a store leaves
// ".old" and ".new" where they are.
StoreOptions options_for(const std::filesystem::path& file, bool tidy = true) {
  StoreOptions options;
  options.data_path = file;
  options.tidy_siblings = tidy;
  return options;
}

TEST_F(DataFile, StartRemovesStaleSiblingsAndRestoresAParkedFile) {
  const std::string good = data_file("", settings_to_json(dark()));
  // Killed between the fallback's renames: only ".old" holds the settings.
  write_file(sibling(".old"), good);
  write_file(sibling(".new"), "half");
  {
    // Start-up moves ".old" back into place and deletes the half-written ".new".
    SettingsStore store(options_for(file()));
    EXPECT_EQ(store.snapshot(), dark());
  }
  EXPECT_EQ(read_file(file()), good);
  EXPECT_FALSE(std::filesystem::exists(sibling(".old")));
  EXPECT_FALSE(std::filesystem::exists(sibling(".new")));

  // A valid data file wins over ".old", which is removed.
  write_file(sibling(".old"), data_file("", "{}"));
  {
    // The data file restored in the step above is valid, so its "dark" is kept over the defaults
    // in ".old".
    SettingsStore store(options_for(file()));
    EXPECT_EQ(store.snapshot(), dark());
  }
  EXPECT_FALSE(std::filesystem::exists(sibling(".old")));

  // A corrupted data file is replaced by a valid ".old".
  write_file(file(), "garbage");
  // An unreadable data file loses to a valid ".old", which is copied or moved over it.
  write_file(sibling(".old"), good);
  {
    SettingsStore store(options_for(file()));
    EXPECT_EQ(store.snapshot(), dark());
  }
  EXPECT_EQ(read_file(file()), good);
}

TEST_F(DataFile, ASecondInstanceLeavesTheFilesAlone) {
  write_file(sibling(".old"), data_file("", settings_to_json(dark())));
  write_file(sibling(".new"), "in the middle of the first instance's save");
  // Without tidying nothing is restored: the store starts from defaults, both siblings stay and no
  // data file appears.
  SettingsStore store(options_for(file(), /*tidy=*/false));
  EXPECT_EQ(store.snapshot(), Settings{});
  EXPECT_TRUE(std::filesystem::exists(sibling(".old")));
  EXPECT_TRUE(std::filesystem::exists(sibling(".new")));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// Special files under the data file's names: nothing blocks, nothing but a regular file is read.
TEST_F(DataFile, SpecialFilesAreNeverReadOrWaitedFor) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  {
    SettingsStore store(options_for(file()));  // a blocking open would never return
    EXPECT_EQ(store.snapshot(), Settings{});
    store.update([](Settings& s) { s.general.theme = "dark"; });
    store.save();
    // The failed save is kept as the store's storage error; nothing is written into the pipe.
    EXPECT_EQ(store.storage_error(), "Enregistrement des réglages impossible : not a regular file");
  }
  ::unlink(file().c_str());
  // A FIFO left as ".new" is replaced, not written into.
  ASSERT_EQ(::mkfifo(sibling(".new").c_str(), 0600), 0);
  // Nothing reads the FIFO, so opening it for writing would block; this call still returns.
  ASSERT_TRUE(write_data_file(file(), "{}"));
  EXPECT_EQ(read_file(file()), data_file("", "{}"));

  const auto big = dir_.path() / "big";
  write_file(big, std::string(1000, 'x'));
  // Each case reads with a byte cap. A regular file longer than the cap fails with "file too
  // large".
  const struct {
    const char* name;
    std::filesystem::path path;
    std::size_t cap;
    std::string error;
  } cases[] = {
      {"a FIFO", sibling(".fifo"), 1u << 20, "not a regular file"},
      {"/dev/zero", "/dev/zero", 1u << 20, "not a regular file"},
      {"a folder", dir_.path(), 1u << 20, "Is a directory (os error 21)"},
      {"one byte over the cap", big, 999, "file too large"},
  };
  ASSERT_EQ(::mkfifo(sibling(".fifo").c_str(), 0600), 0);
  for (const auto& c : cases) {
    auto read = read_whole_file(c.path, c.cap);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error(), c.error) << c.name;
  }
  // The cap is inclusive: 1000 bytes are read whole with a cap of 1000, while 999 failed above.
  EXPECT_EQ(read_whole_file(big, 1000)->size(), 1000u);
}

// Every writer names the same ".new" sibling, so one process at a time owns the folder.
TEST_F(DataFile, ASecondStoreOnTheFolderNeverWrites) {
  const std::string good = data_file("", settings_to_json(dark()));
  write_file(file(), good);
  write_file(sibling(".new"), "in the middle of the first store's save");
  const std::string refused =
      "Enregistrement des réglages impossible : Resource temporarily unavailable (os error 11)";
  {
    // The first store tidies the stale ".new" at start, so it is written again before the second
    // store opens.
    SettingsStore first(options_for(file()));
    write_file(sibling(".new"), "in the middle of the first store's save");
    SettingsStore second(options_for(file()));
    EXPECT_TRUE(first.writes());
    // The refused store still loads the file. Its update and save change only its memory, and the
    // file keeps the good document.
    EXPECT_FALSE(second.writes());
    EXPECT_EQ(second.snapshot(), dark());
    EXPECT_EQ(second.storage_error(), refused);
    EXPECT_TRUE(std::filesystem::exists(sibling(".new"))) << "the second store tidied";
    second.update([](Settings& s) { s.general.theme = "light"; });
    second.save();
    EXPECT_EQ(second.storage_error(), refused);
    EXPECT_EQ(read_file(file()), good);
    EXPECT_EQ(first.storage_error(), std::nullopt);
  }
  // The lock goes with its store.
  SettingsStore next(options_for(file()));
  // Both earlier stores are gone, so a new store becomes the writer with no error.
  EXPECT_TRUE(next.writes());
  EXPECT_EQ(next.storage_error(), std::nullopt);
}

TEST_F(DataFile, StartCreatesTheDataFolder) {
  const auto nested = dir_.path() / "Library/Application Support/Lumivane/Lumivane.data";
  // Start-up creates every missing parent folder of the data path.
  SettingsStore store(options_for(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested.parent_path()));
}

}  // namespace
}  // namespace lumivane
