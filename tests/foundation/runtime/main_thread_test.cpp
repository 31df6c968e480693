// The main-thread runner and the process-wide application handle.
#include "foundation/runtime/main_thread.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/shell/fake/fake_app.hpp"

namespace lumivane {
namespace {

using namespace std::chrono_literals;

// Asks from another thread while this (the main) thread serves the fake's loop.
template <class Query>
auto ask_from_worker(shell::FakeApp& app, Query query) {
  auto answer = std::async(std::launch::async, [query] { return query_main_thread(query); });
  while (answer.wait_for(0ms) != std::future_status::ready) app.serve_one(5ms);
  return answer.get();
}

// One test: the handle is written once for the whole process, so the order matters.
TEST(MainThreadRunner, AnswersThroughTheStoredHandle) {
  auto* app = new shell::FakeApp;  // lives as long as the stored handle: the process

  // Before setup stored the handle: nothing, at once.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(query_main_thread([] { return 1; }), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

  store_main_app_handle(*app);
  shell::FakeApp other;
  store_main_app_handle(other);  // written once: the first handle stays
  EXPECT_EQ(main_app_handle(), app);

  // On the main thread the query runs at once, nothing is posted.
  EXPECT_EQ(query_main_thread([&] { return app->is_main_thread(); }), true);

  // From another thread it runs on the main thread.
  EXPECT_EQ(ask_from_worker(*app, [app] { return app->is_main_thread(); }), true);
  EXPECT_EQ(ask_from_worker(*app, [] { return std::string("Finder"); }), "Finder");

  // A query that throws answers nothing, without waiting for the deadline.
  const auto thrown = std::chrono::steady_clock::now();
  EXPECT_EQ(ask_from_worker(*app, []() -> int { throw std::runtime_error("no"); }), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - thrown, 2s);

  // A main loop that is gone: the post fails and the answer is nothing, at once.
  app->set_loop_gone(true);
  EXPECT_EQ(ask_from_worker(*app, [] { return 2; }), std::nullopt);
  app->set_loop_gone(false);

  // Nobody serves the loop: nothing after the wait (3 s in the program, shortened here).
  EXPECT_EQ(main_thread_wait(), 3s);
  set_main_thread_wait(300ms);
  const auto waited = std::chrono::steady_clock::now();
  auto late = std::async(std::launch::async, [] { return query_main_thread([] { return 3; }); });
  EXPECT_EQ(late.get(), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - waited, 290ms);
  set_main_thread_wait(3s);
  app->serve_pending();  // the late query still runs, harmlessly, when the loop comes back
}

}  // namespace
}  // namespace lumivane
