// The packed table holds exactly the interface's build output, byte for byte.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "config/embedded_assets.hpp"

namespace lumivane::assets {
namespace {

namespace fs = std::filesystem;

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

TEST(EmbeddedAssets, EqualTheBuildOutput) {
  const fs::path dist = LUMIVANE_UI_DIST;
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file())
      on_disk.insert("/" + entry.path().lexically_relative(dist).string());
  }
  std::set<std::string> packed;
  for (const Asset& asset : table()) {
    packed.insert(std::string(asset.path));
    EXPECT_EQ(decompress(asset.brotli), read_file(dist / asset.path.substr(1))) << asset.path;
  }
  EXPECT_EQ(packed, on_disk);
}

TEST(EmbeddedAssets, SortedByPathWithThePageAndLogo) {
  const auto assets = table();
  EXPECT_TRUE(std::ranges::is_sorted(assets, {}, &Asset::path));
  auto has = [&](std::string_view path) {
    return std::ranges::binary_search(assets, path, {}, &Asset::path);
  };
  EXPECT_TRUE(has("/index.html"));
  EXPECT_TRUE(has("/logo.svg"));
}

}  // namespace
}  // namespace lumivane::assets
