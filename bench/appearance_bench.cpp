// The appearance commands' cost: get_appearance (27 runs of the stand-in `defaults`) and one
// set_appearance (its write and the 27 reads, the 250 ms wait left out), over the emulated Mac.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/mac/attach.hpp"
#include "platform/mac/machine.hpp"
#include "src/mac/desktop/appearance.hpp"

namespace {

namespace machine = lumivane::mac::machine;
namespace desktop = lumivane::desktop;

// The emulated Mac of this run lives in a temporary HOME, never the real one; its tools are the
// stand-ins beside this program.
bool use_temporary_home() {
  static const bool done = [] {
    lumivane::mac::route_tools();
    std::string folder = "/tmp/lumivane-appearance-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return false;
    ::setenv("HOME", folder.c_str(), 1);
    return machine::reset().has_value();
  }();
  return done;
}

void no_pause(std::chrono::milliseconds /*duration*/) {}

void BM_GetAppearance(benchmark::State& state) {
  if (!use_temporary_home()) return state.SkipWithError("no temporary HOME");
  for (auto _ : state) {
    auto appearance = desktop::read_appearance();
    benchmark::DoNotOptimize(appearance);
  }
  state.counters["tool_runs"] = 27;
}
BENCHMARK(BM_GetAppearance)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetAppearanceDockSize(benchmark::State& state) {
  if (!use_temporary_home()) return state.SkipWithError("no temporary HOME");
  std::int64_t size = 40;
  for (auto _ : state) {
    size = size == 40 ? 56 : 40;  // a real change every time
    auto change = desktop::set_appearance("dockSize", size, &no_pause);
    if (!change) return state.SkipWithError(change.error().c_str());
    benchmark::DoNotOptimize(change);
  }
  state.counters["tool_runs"] = 29;  // write, killall, 27 reads
}
BENCHMARK(BM_SetAppearanceDockSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
