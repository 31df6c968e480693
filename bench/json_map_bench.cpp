// Reading a keyed map of 10,000 to 2,000,000 entries, against nlohmann's parse of the same text
// as the yardstick ("vs_nlohmann": our time divided by its time). Linear reading keeps the time
// per entry flat once the map outgrows the caches (from 100,000 entries on).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/json/record_read.hpp"

namespace {

// {"k0":0,"k1":1,...}, every tenth key given twice.
std::string map_text(std::int64_t entries) {
  std::string text = "{";
  for (std::int64_t i = 0; i < entries; ++i) {
    if (i > 0) text += ',';
    const std::int64_t key = i % 10 == 9 ? i - 9 : i;
    text += "\"k" + std::to_string(key) + "\":" + std::to_string(i);
  }
  return text + "}";
}

template <class Work>
double seconds_of(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OrderedMapRead(benchmark::State& state) {
  const std::string text = map_text(state.range(0));
  const auto read = [&] {
    auto map = lumivane::json::read_text<lumivane::json::OrderedMap<std::uint32_t>>(text);
    benchmark::DoNotOptimize(map);
  };
  for (auto _ : state) read();
  const auto parse = [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); };
  const double ours = seconds_of(read);
  state.counters["vs_nlohmann"] = ours / seconds_of(parse);
  state.counters["ns_per_entry"] = ours * 1e9 / static_cast<double>(state.range(0));
}
BENCHMARK(BM_OrderedMapRead)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
