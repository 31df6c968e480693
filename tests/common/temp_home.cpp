/*
 * Makes unique temporary folders with mkdtemp and removes them recursively, and saves HOME so it
 * can be put back or unset later. TempHome joins the two so that HOME names a fresh folder for the
 * object's lifetime.
 */
#include "tests/common/temp_home.hpp"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace lumivane::testing {

TempDir::TempDir(std::string_view tag) {
  // mkdtemp fills in the trailing six X's in place, so the pattern string itself becomes the
  // folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / tag).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedHome::ScopedHome() {
  if (const char* home = std::getenv("HOME")) saved_ = home;
}

ScopedHome::ScopedHome(const std::filesystem::path& folder) : ScopedHome() {
  ::setenv("HOME", folder.c_str(), 1);
}

ScopedHome::~ScopedHome() {
  if (saved_) {
    ::setenv("HOME", saved_->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// Members are built in declaration order, so the folder exists before HOME names it; they are
// destroyed in reverse, so HOME is restored before the folder is removed.
TempHome::TempHome(std::string_view tag) : dir_(tag), home_(dir_.path()) {}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace lumivane::testing
