// Ten thousand calls at once through the dispatcher: each is answered once, the pools stop at
// their ceilings and queue the rest, and the main-thread questions the bodies ask are answered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/runtime/main_thread.hpp"
#include "foundation/runtime/tasks.hpp"
#include "src/commands/dispatch.hpp"
#include "tests/common/calls.hpp"

namespace lumivane::commands {
namespace {

using testing::Answers;

// Bodies wait here once they have their main-thread answer, until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;
  bool open = false;
};
Gate gate;
std::atomic<int> bodies_run{0};

// As list_monitors does: a question for the main thread, then work of its own (held here).
Outcome asks_the_main_thread(const Context&) {
  ++bodies_run;
  auto answer = query_main_thread([] { return 7; });
  std::unique_lock lock(gate.mutex);
  ++gate.waiting;
  gate.changed.notify_all();
  gate.changed.wait(lock, [] { return gate.open; });
  return std::string(answer ? "7" : "\"fallback\"");
}

std::size_t threads_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
  }
  return 0;
}

TEST(Pools, TenThousandCallsAtOnceStopAtTheCeilingsAndAreEachAnsweredOnce) {
  static const Row task_row{"asks_task", Kind::task, &asks_the_main_thread};
  static const Row network_row{"asks_network", Kind::network, &asks_the_main_thread};
  constexpr int calls = 10000;
  constexpr int ceilings = runtime::task_thread_ceiling + runtime::blocking_thread_ceiling;
  shell::FakeApp app;
  store_main_app_handle(app);
  const std::size_t before = threads_now();

  std::vector<std::shared_ptr<Answers>> answers;
  answers.reserve(calls);
  for (int i = 0; i < calls; ++i) {
    const Row& row = i % 10 == 0 ? network_row : task_row;
    auto slot = std::make_shared<Answers>();
    auto call = testing::make_call(app, row.name, nlohmann::json::object(), slot);
    dispatch(row, call);
    answers.push_back(std::move(slot));
    app.serve_pending();  // as the program's main loop does between two messages of the page
  }
  // Every thread of both pools holds a body; the rest of the calls wait in the queues.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    app.serve_one(std::chrono::milliseconds(1));
    std::lock_guard lock(gate.mutex);
    if (gate.waiting == ceilings) break;
  }
  app.serve_pending();
  EXPECT_EQ(bodies_run.load(), ceilings);
  EXPECT_EQ(threads_now() - before, static_cast<std::size_t>(ceilings));
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();

  std::size_t answered = 0;
  while (answered < answers.size() && std::chrono::steady_clock::now() < deadline) {
    app.serve_one(std::chrono::milliseconds(1));
    EXPECT_LE(threads_now() - before, static_cast<std::size_t>(ceilings));
    while (answered < answers.size() && answers[answered]->answered()) ++answered;
  }
  ASSERT_EQ(answered, answers.size());
  EXPECT_EQ(bodies_run.load(), calls);
  int fallbacks = 0;
  for (const auto& slot : answers) {
    std::lock_guard lock(slot->mutex);
    EXPECT_EQ(slot->count, 1);
    EXPECT_TRUE(slot->ok);
    fallbacks += slot->text != "7";
  }
  EXPECT_EQ(fallbacks, 0) << "main-thread questions went unanswered";
}

}  // namespace
}  // namespace lumivane::commands
