// Reading and writing a large settings document, against nlohmann's own parse and dump of the
// same text as the yardstick ("vs_nlohmann": our time divided by its time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "src/store/settings_json.hpp"

namespace {

// Builds 200 display aliases and 500 scenarios whose names hold non-ASCII letters and a double
// quote that must be escaped, so readers and writers meet escapes on every scenario.
lumivane::Settings large_settings() {
  lumivane::Settings s;
  for (int i = 0; i < 200; ++i) {
    s.displays.aliases["610-a050-" + std::to_string(i)] = "Écran n° " + std::to_string(i);
  }
  for (int i = 0; i < 500; ++i) {
    lumivane::Scenario scenario;
    scenario.id = "18c3f0a1b2c" + std::to_string(i);
    scenario.name = "Scénario \"" + std::to_string(i) + "\"";
    scenario.color = "#7c5cff";
    scenario.icon = "sparkles";
    // i % 3 == 0 gives hotkeys to 167 of the 500 scenarios (0, 3, …, 498).
    if (i % 3 == 0) scenario.hotkey = "Ctrl+Alt+" + std::to_string(i % 10);
    scenario.schedule = {"08:00", "20:30"};
    scenario.actions.dark_mode = i % 2 == 0;
    scenario.actions.volume = static_cast<float>(i % 100) / 100.0f;
    scenario.actions.audio_output = std::to_string(40 + i);
    scenario.actions.keep_awake = i % 5 == 0;
    scenario.actions.warmth = static_cast<std::uint32_t>(i);
    s.scenarios.push_back(std::move(scenario));
  }
  return s;
}

const std::string& large_text() {
  // Serialized once on first use and shared by both benchmarks; the write benchmark parses it for
  // nlohmann's side.
  static const std::string text = lumivane::settings_to_json(large_settings());
  return text;
}

// Mean time of one call of `work`, in nanoseconds, over a fixed number of calls.
template <class Work>
double mean_ns(Work&& work, int calls = 30) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) work();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / calls;
}

void BM_SettingsRead(benchmark::State& state) {
  const std::string& text = large_text();
  const auto read = [&] { benchmark::DoNotOptimize(lumivane::read_settings_text(text)); };
  for (auto _ : state) read();
  // Each iteration counts the whole input text, so the reported throughput covers every read of
  // the run.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  const auto parse = [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); };
  // Both sides are timed after the loop by mean_ns over 30 calls each, so the ratio compares like
  // with like. For example, 300 µs for ours against 600 µs for the parse gives 0.5.
  state.counters["vs_nlohmann"] = mean_ns(read) / mean_ns(parse);
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrite(benchmark::State& state) {
  const lumivane::Settings settings = large_settings();
  std::string out;
  const auto write = [&] {
    // clear keeps the buffer's capacity across calls, so after the loop out.size() is the length
    // of one written document.
    out.clear();
    lumivane::serialize_settings(out, settings);
    benchmark::DoNotOptimize(out.data());
  };
  for (auto _ : state) write();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  // nlohmann's dump works from a tree parsed from large_text, the serialized form of the same
  // large settings.
  const nlohmann::json parsed = nlohmann::json::parse(large_text());
  const auto dump = [&] { benchmark::DoNotOptimize(parsed.dump()); };
  state.counters["vs_nlohmann"] = mean_ns(write) / mean_ns(dump);
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
