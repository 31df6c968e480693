// Serving an asset costs one full decompression per request: measure the largest ones.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <vector>

#include "config/embedded_assets.hpp"

namespace {

using lumivane::assets::Asset;
using lumivane::assets::table;

// Each iteration decodes every asset of the table into one 4 MiB buffer, reused for every asset;
// the counters report the totals of the last iteration only.
void decompress_whole_set(benchmark::State& state) {
  std::vector<uint8_t> out(4 << 20);
  std::size_t packed = 0;
  std::size_t plain = 0;
  for (auto _ : state) {
    packed = plain = 0;
    for (const Asset& asset : table()) {
      // BrotliDecoderDecompress reads the buffer's capacity from size and leaves the decoded
      // length there, so size is reset before each asset.
      std::size_t size = out.size();
      BrotliDecoderDecompress(asset.brotli.size(),
                              reinterpret_cast<const uint8_t*>(asset.brotli.data()), &size,
                              out.data());
      packed += asset.brotli.size();
      plain += size;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["packed_bytes"] = static_cast<double>(packed);
  state.counters["plain_bytes"] = static_cast<double>(plain);
  state.counters["files"] = static_cast<double>(table().size());
}
BENCHMARK(decompress_whole_set)->Unit(benchmark::kMicrosecond);

}  // namespace
