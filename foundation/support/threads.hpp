// The program's plain background threads: detached, guarded, and fatal when they cannot start.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace lumivane {

// Starts `body` on a new detached thread with the default stack. An exception leaving the body
// is logged and ends that thread only; a thread that cannot be created stops the program.
template <class Body>
void spawn_detached(const char* what, Body body) {
  try {
    std::thread([what, body = std::move(body)]() mutable {
      try {
        body();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "lumivane: %s: %s\n", what, e.what());
      } catch (...) {
        std::fprintf(stderr, "lumivane: %s: unknown exception\n", what);
      }
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    std::fflush(nullptr);
    std::abort();
  }
}

}  // namespace lumivane
