// The packed table holds exactly the interface's build output, byte for byte, and exactly the
// files the interface is made of: a stray shared chunk means a module is split out by mistake,
// a missing one that a module was folded into another.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/embedded_assets.hpp"

namespace lumivane::assets {
namespace {

namespace fs = std::filesystem;

// Feeds the whole input and drains output in 64 KiB chunks while the decoder asks for more room.
// Input that ends early stops the loop with a result other than success, which the check reports.
std::string decompress(std::string_view packed) {
  std::string out;
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  auto in_left = packed.size();
  auto* in = reinterpret_cast<const uint8_t*>(packed.data());
  BrotliDecoderResult result;
  do {
    uint8_t chunk[65536];
    size_t out_left = sizeof chunk;
    uint8_t* next = chunk;
    result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
    // Only the bytes produced in this pass are appended: sizeof chunk - out_left.
    out.append(reinterpret_cast<char*>(chunk), sizeof chunk - out_left);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What is packed: a file under /assets/ is "<module>-<8-character hash><extension>", each
// module with exactly its count of files.
struct AssetKind {
  std::string_view module;
  std::string_view extension;
  int count;
};

constexpr auto asset_kinds = std::to_array<AssetKind>({
    {"index", ".js", 1},
    {"index", ".css", 1},
    {"dist-js", ".js", 2},  // the dialog and opener wrappers
    // page modules, each with its own stylesheet: {"Name", ".js", 1}, {"Name", ".css", 1}
    {"MacDesktop", ".js", 1},
    {"MacDesktop", ".css", 1},
    {"Audio", ".js", 1},
    {"Audio", ".css", 1},
    {"System", ".js", 1},
    {"System", ".css", 1},
    {"Windows", ".js", 1},
    {"Windows", ".css", 1},
    {"Displays", ".js", 1},
    {"Displays", ".css", 1},
    {"Slider", ".js", 1},
    {"Slider", ".css", 1},
    {"Segmented", ".js", 1},
    {"Segmented", ".css", 1},
    {"Feedback", ".js", 1},
    {"Feedback", ".css", 1},
    {"Settings", ".js", 1},
    {"Settings", ".css", 1},
    {"Scenarios", ".js", 1},
    {"Scenarios", ".css", 1},
    {"StartTaskbar", ".js", 1},
    {"StartTaskbar", ".css", 1},
    {"Appearance", ".js", 1},
    {"Appearance", ".css", 1},
    {"inter-cyrillic-ext-wght-normal", ".woff2", 1},
    {"inter-cyrillic-wght-normal", ".woff2", 1},
    {"inter-greek-ext-wght-normal", ".woff2", 1},
    {"inter-greek-wght-normal", ".woff2", 1},
    {"inter-vietnamese-wght-normal", ".woff2", 1},
    {"inter-latin-ext-wght-normal", ".woff2", 1},
    {"inter-latin-wght-normal", ".woff2", 1},
    {"syne-greek-wght-normal", ".woff2", 1},
    {"syne-latin-ext-wght-normal", ".woff2", 1},
    {"syne-latin-wght-normal", ".woff2", 1},
});

// Served at the root under their own names, without a hash, so they are matched exactly and
// skipped by the name check.
constexpr auto fixed_files = std::to_array<std::string_view>({"/index.html", "/logo.svg"});

// 2 fixed files plus 38 table files make 40. The static_assert catches a table edit that changes
// the total, and the tests expecting 40 and 39 files rely on that total.
constexpr int packed_count() {
  int total = static_cast<int>(fixed_files.size());
  for (const AssetKind& kind : asset_kinds) total += kind.count;
  return total;
}
static_assert(packed_count() == 40, "the interface is made of 40 files");

// Exactly 8 characters, each a letter, digit, '-' or '_'.
bool is_hash(std::string_view text) {
  return text.size() == 8 && std::ranges::all_of(text, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

// The problems of a list of packed paths, one line each; empty when the set is as it should be.
std::vector<std::string> asset_set_problems(const std::vector<std::string>& paths) {
  constexpr std::string_view dir = "/assets/";
  std::vector<std::string> problems;
  std::map<std::pair<std::string_view, std::string_view>, int> counts;
  for (const std::string& path : paths) {
    if (std::ranges::find(fixed_files, path) != fixed_files.end()) continue;
    // A path outside /assets/ gives an empty name and is refused.
    const std::string_view name =
        std::string_view(path).substr(path.starts_with(dir) ? dir.size() : path.size());
    const auto dot = name.rfind('.');
    const std::string_view stem = name.substr(0, dot == std::string_view::npos ? 0 : dot);
    // Needs at least one module character, a '-' and an 8-character hash. For "index-AbCd12345"
    // the 15-character stem has 'A', not '-', at position 6, so it is refused.
    if (name.empty() || name.contains('/') || stem.size() < 10 || stem[stem.size() - 9] != '-' ||
        !is_hash(stem.substr(stem.size() - 8))) {
      problems.push_back(path + ": not <module>-<hash>.<extension> under /assets/");
      continue;
    }
    // The module is everything before the '-' that precedes the hash, so module names may contain
    // '-', as in "dist-js".
    const std::string_view module = stem.substr(0, stem.size() - 9);
    const std::string_view extension = name.substr(dot);
    const auto kind = std::ranges::find_if(asset_kinds, [&](const AssetKind& k) {
      return k.module == module && k.extension == extension;
    });
    if (kind == asset_kinds.end()) {
      problems.push_back(path + ": no such module in the asset table");
    } else if (++counts[{kind->module, kind->extension}] > kind->count) {
      problems.push_back(path + ": more files of this module than the table allows");
    }
  }
  for (const std::string_view fixed : fixed_files) {
    if (std::ranges::find(paths, fixed) == paths.end())
      problems.push_back(std::string(fixed) + ": missing");
  }
  for (const AssetKind& kind : asset_kinds) {
    // counts[] inserts zero for kinds never seen, so a module that is absent reports "0 of 1
    // files".
    if (const int found = counts[{kind.module, kind.extension}]; found < kind.count) {
      problems.push_back(std::string(kind.module) + "-<hash>" + std::string(kind.extension) + ": " +
                         std::to_string(found) + " of " + std::to_string(kind.count) + " files");
    }
  }
  return problems;
}

// The set the table describes, with made-up hashes.
std::vector<std::string> complete_set() {
  // Hashes are "Ab_9-xY" plus the file's index. That keeps them 8 characters long and distinct
  // within a kind, and uses both '-' and '_'.
  std::vector<std::string> paths(fixed_files.begin(), fixed_files.end());
  for (const AssetKind& kind : asset_kinds) {
    for (int i = 0; i < kind.count; ++i) {
      paths.push_back(std::string("/assets/") + std::string(kind.module) + "-Ab_9-xY" +
                      std::to_string(i) + std::string(kind.extension));
    }
  }
  return paths;
}

TEST(EmbeddedAssets, HoldExactlyTheFilesOfTheAssetTable) {
  std::vector<std::string> paths;
  for (const Asset& asset : table()) paths.emplace_back(asset.path);
  EXPECT_EQ(asset_set_problems(paths), std::vector<std::string>{});
}

TEST(EmbeddedAssets, CheckRejectsWhatDoesNotBelong) {
  // Each stray path is added alone to a complete set and must cause exactly one problem that
  // begins with that path. For example, a third dist-js file exceeds its count of 2.
  const std::vector<std::string> good = complete_set();
  ASSERT_EQ(good.size(), 40U);
  EXPECT_EQ(asset_set_problems(good), std::vector<std::string>{});

  const auto cases = std::to_array<std::pair<std::string, std::string_view>>({
      {"/assets/display-AbCd1234.js", "no such module"},  // a module shared by two pages
      {"/assets/dist-js-33333333.js", "more files"},
      {"/assets/index-AbCd1234.woff2", "no such module"},
      {"/assets/index.js", "not <module>-<hash>"},
      {"/assets/index-AbCd12345.js", "not <module>-<hash>"},  // a 9-character hash
      {"/assets/index-AbCd1.34.js", "not <module>-<hash>"},
      {"/other/index-AbCd1234.js", "not <module>-<hash>"},
      {"/favicon.ico", "not <module>-<hash>"},
  });
  for (const auto& [stray, why] : cases) {
    auto paths = good;
    paths.push_back(stray);
    const auto problems = asset_set_problems(paths);
    ASSERT_EQ(problems.size(), 1U) << stray;
    EXPECT_TRUE(problems[0].starts_with(stray + ": ") && problems[0].contains(why)) << problems[0];
  }
}

TEST(EmbeddedAssets, CheckRejectsWhatIsMissing) {
  // Removing one file must yield exactly one line, either the fixed file reported missing or its
  // kind's "found of expected" count.
  const auto cases = std::to_array<std::pair<std::string_view, std::string_view>>({
      {"/logo.svg", "/logo.svg: missing"},
      {"/assets/Slider-Ab_9-xY0.js", "Slider-<hash>.js: 0 of 1 files"},  // folded into a page
      {"/assets/dist-js-Ab_9-xY1.js", "dist-js-<hash>.js: 1 of 2 files"},
      {"/assets/Scenarios-Ab_9-xY0.css", "Scenarios-<hash>.css: 0 of 1 files"},
  });
  for (const auto& [gone, problem] : cases) {
    auto paths = complete_set();
    std::erase(paths, std::string(gone));
    ASSERT_EQ(paths.size(), 39U) << gone;
    EXPECT_EQ(asset_set_problems(paths), std::vector<std::string>{std::string(problem)});
  }
}

TEST(EmbeddedAssets, EqualTheBuildOutput) {
  // Every regular file under the build output becomes "/" plus its relative path. Each packed
  // asset must decompress to the same bytes, and the two sets must be equal.
  const fs::path dist = LUMIVANE_UI_DIST;
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file())
      on_disk.insert("/" + entry.path().lexically_relative(dist).string());
  }
  std::set<std::string> packed;
  for (const Asset& asset : table()) {
    packed.insert(std::string(asset.path));
    // substr(1) drops the leading '/'. Without it, the path would be absolute and operator/ would
    // replace dist instead of joining under it.
    EXPECT_EQ(decompress(asset.brotli), read_file(dist / asset.path.substr(1))) << asset.path;
  }
  EXPECT_EQ(packed, on_disk);
}

TEST(EmbeddedAssets, SortedByPathWithThePageAndLogo) {
  const auto assets = table();
  // binary_search gives meaningful answers only because the table is sorted by path, which is
  // checked first.
  EXPECT_TRUE(std::ranges::is_sorted(assets, {}, &Asset::path));
  auto has = [&](std::string_view path) {
    return std::ranges::binary_search(assets, path, {}, &Asset::path);
  };
  EXPECT_TRUE(has("/index.html"));
  EXPECT_TRUE(has("/logo.svg"));
}

}  // namespace
}  // namespace lumivane::assets
