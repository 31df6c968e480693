// The task runtime: a worker pool for tasks and a pool for blocking network work.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace lumivane::runtime {

// Both pools grow a thread whenever work arrives and no thread is idle, so tasks that block on
// slow tools never hold up the next one, up to a ceiling; beyond it work waits in the queue,
// in order, for the next free thread. Threads beyond a small core leave after a while idle.
// Work must never wait for other work queued on its own pool. The pools live until the process
// ends. Work must not throw (it is caught and logged if it does). False when no thread could
// take the work; it is then dropped.
bool spawn_task(std::move_only_function<void()> work);
// The pool for blocking work is split in lanes, each with its own threads up to the ceiling and
// its own queue, so work held up in one lane (a service that stalls every request of one kind)
// never keeps another lane's waiting.
bool spawn_blocking(std::string_view lane, std::move_only_function<void()> work);

inline constexpr std::size_t task_thread_ceiling = 256;
inline constexpr std::size_t blocking_thread_ceiling = 64;

}  // namespace lumivane::runtime
