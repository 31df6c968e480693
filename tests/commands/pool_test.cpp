// Ten thousand calls at once through the dispatcher: each is answered once, the pools stay
// within their ceilings, and the main-thread questions the bodies ask are all answered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatch.hpp"
#include "common/calls.hpp"
#include "runtime/main_thread.hpp"
#include "runtime/tasks.hpp"

namespace lumivane::commands {
namespace {

using testing::Answers;

std::atomic<int> bodies_run{0};

// As list_monitors does: a question for the main thread, then a little work of its own.
Outcome asks_the_main_thread(const Context&) {
  ++bodies_run;
  auto answer = query_main_thread([] { return 7; });
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::string(answer ? "7" : "\"fallback\"");
}

std::size_t threads_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
  }
  return 0;
}

TEST(Pools, TenThousandCallsAtOnceStayWithinTheCeilings) {
  static const Row task_row{"asks_task", Kind::task, &asks_the_main_thread};
  static const Row network_row{"asks_network", Kind::network, &asks_the_main_thread};
  constexpr int calls = 10000;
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
  }
  std::size_t peak = threads_now();
  std::size_t answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (answered < answers.size() && std::chrono::steady_clock::now() < deadline) {
    app.serve_one(std::chrono::milliseconds(1));
    peak = std::max(peak, threads_now());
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
  EXPECT_LE(peak, before + runtime::task_thread_ceiling + runtime::blocking_thread_ceiling);
  EXPECT_GT(peak, before + 16) << "the pool did not grow for blocked work";
}

}  // namespace
}  // namespace lumivane::commands
