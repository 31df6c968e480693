// The process-wide application handle and the runner that asks the main thread a question.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "foundation/shell/shell.hpp"

namespace lumivane {

// The handle setup stores; nullptr until then. Written once: later stores are ignored.
shell::App* main_app_handle();
void store_main_app_handle(shell::App& app);

// How long query_main_thread waits for an answer: 3 s. Tests shorten it rather than sleep.
std::chrono::nanoseconds main_thread_wait();
void set_main_thread_wait(std::chrono::nanoseconds wait);

namespace detail {
// Runs `work` on the main thread through the stored handle (at once when the caller is the main
// thread) and waits at most `limit` on a monotonic clock for it to finish. True when it ran to
// its end; false without a handle, when the post fails, the work is dropped or throws, or the
// time runs out.
bool run_on_main_thread(std::function<void()> work, std::chrono::nanoseconds limit);
}  // namespace detail

// The answer of `query` computed on the main thread, or nothing when there is no handle yet or
// no answer within main_thread_wait().
template <class Query>
auto query_main_thread(Query query) -> std::optional<std::invoke_result_t<Query&>> {
  using Answer = std::invoke_result_t<Query&>;
  auto slot = std::make_shared<std::optional<Answer>>();
  auto work = [slot, query = std::make_shared<Query>(std::move(query))] {
    slot->emplace((*query)());
  };
  if (!detail::run_on_main_thread(std::move(work), main_thread_wait())) return std::nullopt;
  return std::move(*slot);
}

}  // namespace lumivane
