// Dispatch latency: an at-once command answered inline, and a task's round trip.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/shell/fake/fake_app.hpp"
#include "src/app/compose.hpp"
#include "src/commands/dispatch.hpp"
#include "src/commands/table.hpp"

namespace {

using lumivane::shell::Call;
using lumivane::shell::FakeApp;
using lumivane::shell::Reply;

// The program's command table, installed as the program does before its first command.
lumivane::shell::FakeApp& bench_app() {
  // The function-local static runs the composition once, however many benchmarks call bench_app.
  // The FakeApp is never freed, so the reference stays valid for the whole run.
  static auto* app = [] {
    lumivane::app::compose_application();
    return new FakeApp;
  }();
  return *app;
}

void BM_FindCommand(benchmark::State& state) {
  // Called before timing so the command table is installed before the first lookup.
  bench_app();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lumivane::commands::find_command("set_default_audio"));
    benchmark::DoNotOptimize(lumivane::commands::find_command("restore_layout_profile"));
  }
}
BENCHMARK(BM_FindCommand);

// The loop never waits for the reply: the time covers invoke_handler and whatever it does before
// returning, and the callback only counts answers.
void BM_AtOnceCommand(benchmark::State& state) {
  std::size_t answered = 0;
  for (auto _ : state) {
    Call call;
    call.name = "ui_ready";
    call.args = nlohmann::json::object();
    call.window = "main";
    call.app = &bench_app();
    call.reply = Reply([&answered](bool, std::string) { ++answered; });
    lumivane::commands::invoke_handler(call);
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_AtOnceCommand);

// answered is set under the mutex and waited for with a predicate, so a reply given before the
// wait starts is not missed. Each iteration ends only once the reply has arrived.
void BM_TaskRoundTrip(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  for (auto _ : state) {
    answered = false;
    Call call;
    call.name = "clean_temp";
    call.args = nlohmann::json::object();
    call.window = "main";
    call.app = &bench_app();
    call.reply = Reply([&](bool, std::string) {
      std::lock_guard lock(mutex);
      answered = true;
      done.notify_one();
    });
    lumivane::commands::invoke_handler(call);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return answered; });
  }
}
// Real time is used because the benchmark thread spends the round trip blocked, which CPU time
// would not count.
BENCHMARK(BM_TaskRoundTrip)->UseRealTime();

}  // namespace
