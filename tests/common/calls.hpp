// Test helpers: calls whose answers are collected, counted and awaited.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "foundation/shell/shell.hpp"
#include "platform/shell/fake/fake_app.hpp"

namespace lumivane::testing {

struct Answers {
  std::mutex mutex;
  std::condition_variable arrived;
  int count = 0;
  bool ok = false;
  std::string text;

  // Waits (serving the fake's main loop when given) until an answer came; false after 30 s.
  bool wait(shell::FakeApp* app = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock lock(mutex);
    while (count == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (app != nullptr) {
        lock.unlock();
        app->serve_one(std::chrono::milliseconds(5));
        lock.lock();
      } else {
        arrived.wait_for(lock, std::chrono::milliseconds(50));
      }
    }
    return true;
  }
  bool answered() {
    std::lock_guard lock(mutex);
    return count > 0;
  }
};

inline shell::Call make_call(shell::App& app, std::string_view name, nlohmann::json args,
                             const std::shared_ptr<Answers>& answers,
                             std::string_view window = "main") {
  shell::Call call;
  call.name = name;
  call.args = std::move(args);
  call.window = window;
  call.app = &app;
  call.reply = shell::Reply([answers](bool ok, std::string text) {
    {
      std::lock_guard lock(answers->mutex);
      if (answers->count++ == 0) {
        answers->ok = ok;
        answers->text = std::move(text);
      }
    }
    answers->arrived.notify_all();
  });
  return call;
}

}  // namespace lumivane::testing
