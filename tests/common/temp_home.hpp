// Temporary folders and HOMEs for tests, so that nothing a test does reaches the real home.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane::testing {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view tag = "lumivane-test");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// HOME as it was when the object was made (unset included) is put back when it goes; given a
// folder, HOME names it meanwhile.
class ScopedHome {
 public:
  ScopedHome();
  explicit ScopedHome(const std::filesystem::path& folder);
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;
  ~ScopedHome();

 private:
  std::optional<std::string> saved_;
};

// HOME names a fresh folder for the object's lifetime, then what it named before.
class TempHome {
 public:
  explicit TempHome(std::string_view tag = "lumivane-home");

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedHome home_;
};

void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);

}  // namespace lumivane::testing
