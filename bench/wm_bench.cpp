// Shortcut latency: from the press of a window shortcut to the window's new frame in the emulated
// Mac's machine state (Accessibility reads and writes, the monitor list with its main-thread
// queries, the settings copy), as a user pressing Ctrl+Alt+Left then Ctrl+Alt+Right sees it.
// And list_hotkeys with thousands of rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/json/record.hpp"
#include "foundation/runtime/main_thread.hpp"
#include "platform/mac/machine.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/mac/wm/placement.hpp"
#include "src/mac/wm/shortcuts.hpp"
#include "src/store/store.hpp"

namespace {

using lumivane::shell::FakeApp;
using lumivane::shell::ShortcutEvent;
namespace wm = lumivane::wm;
namespace machine = lumivane::mac::machine;

// The emulated Mac and the settings of this run live in a temporary HOME, never the real one.
bool use_temporary_home() {
  static const bool done = [] {
    std::string folder = "/tmp/lumivane-wm-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return false;
    ::setenv("HOME", folder.c_str(), 1);
    return true;
  }();
  return done;
}

std::uint32_t id_of(const wm::ShortcutAction& action) {
  for (const auto& binding : *wm::shortcut_actions_lock().lock()) {
    if (binding.action == action) return binding.id;
  }
  return 0;
}

void BM_ShortcutPressToNewFrame(benchmark::State& state) {
  if (!use_temporary_home()) return state.SkipWithError("no temporary HOME");
  static auto* app = new FakeApp;
  lumivane::store_main_app_handle(*app);
  if (lumivane::main_app_handle() != app) return state.SkipWithError("another handle is stored");
  if (!machine::reset() || !machine::attach_program(::getpid())) {
    return state.SkipWithError("no machine state");
  }
  lumivane::update_settings([](lumivane::Settings& s) { s = lumivane::Settings(); });
  lumivane::register_shortcuts(*app);
  const std::uint32_t left = id_of(wm::PlaceZone{{0, 0, 0.5, 1}});
  const std::uint32_t right = id_of(wm::PlaceZone{{0.5, 0, 0.5, 1}});
  if (left == 0 || right == 0) return state.SkipWithError("shortcuts not registered");

  // "settings-changed" follows the frame's write; the empty post wakes the loop below at once.
  std::atomic<int> changed = 0;
  app->set_emit_listener([&](std::string_view event, std::string_view) {
    if (event != "settings-changed") return;
    changed.fetch_add(1);
    app->post([] {});
  });
  bool to_left = true;
  for (auto _ : state) {
    const int before = changed.load();
    wm::on_shortcut_event(*app, {to_left ? left : right, ShortcutEvent::State::pressed});
    while (changed.load() == before) app->serve_one(std::chrono::milliseconds(5));
    to_left = !to_left;
  }
  app->set_emit_listener(nullptr);

  // The last press really moved Safari's window (x 8 for the left half, 724 for the right one).
  auto snap = machine::snapshot();
  const auto* safari = snap ? machine::find_application(**snap, 1204) : nullptr;
  const auto* window = safari ? machine::find_window(*safari, 2101) : nullptr;
  const double want = to_left ? 724 : 8;
  if (window == nullptr || window->at("x").get<double>() != want) {
    state.SkipWithError("the window did not move");
  }
}
BENCHMARK(BM_ShortcutPressToNewFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The placement alone, on the main thread (its main-thread queries run at once).
void BM_SnapToZone(benchmark::State& state) {
  if (!use_temporary_home()) return state.SkipWithError("no temporary HOME");
  if (!machine::reset()) return state.SkipWithError("no machine state");
  bool to_left = true;
  for (auto _ : state) {
    auto done = wm::snap_to_zone({to_left ? 0.0 : 0.5, 0, 0.5, 1}, std::nullopt,
                                 wm::TargetMode::focused_app);
    if (!done) return state.SkipWithError(done.error().c_str());
    to_left = !to_left;
  }
}
BENCHMARK(BM_SnapToZone)->Unit(benchmark::kMicrosecond)->UseRealTime();

// list_hotkeys' body with 5,000 scenario shortcuts registered: "vs_copy" is its time divided by
// the time of copying a text as long as its answer (the least any answer costs);
// "rewrite_vs_copy" the same for writing the answer afresh from the list at each call.
void BM_ListHotkeys(benchmark::State& state) {
  if (!use_temporary_home()) return state.SkipWithError("no temporary HOME");
  static FakeApp app;
  lumivane::update_settings([](lumivane::Settings& settings) {
    settings.scenarios.clear();
    for (int i = 0; i < 5000; ++i) {
      auto& scenario = settings.scenarios.emplace_back();
      scenario.id = "s" + std::to_string(i);
      scenario.name = "Scénario " + std::to_string(i);
      scenario.hotkey = "Ctrl+Alt+Shift+F" + std::to_string(i);
    }
  });
  lumivane::register_shortcuts(app);
  std::size_t size = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) size = wm::hotkeys_text().size();
  const std::chrono::duration<double> listed = std::chrono::steady_clock::now() - start;
  const std::string answer = wm::hotkeys_text();
  const auto copies = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < state.iterations(); ++i) {
    std::string copy = answer;
    benchmark::DoNotOptimize(copy.data());
  }
  const std::chrono::duration<double> copied = std::chrono::steady_clock::now() - copies;
  const auto rewrites = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < state.iterations(); ++i) {
    benchmark::DoNotOptimize(lumivane::json::to_text(wm::hotkey_list()).size());
  }
  const std::chrono::duration<double> rewritten = std::chrono::steady_clock::now() - rewrites;
  state.counters["rows"] = static_cast<double>(wm::hotkey_list().size());
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["vs_copy"] = listed / copied;
  state.counters["rewrite_vs_copy"] = rewritten / copied;
}
BENCHMARK(BM_ListHotkeys)->Unit(benchmark::kMicrosecond);

}  // namespace
