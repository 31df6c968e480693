// The dispatcher: answers exactly once, refuses identification windows, never starves tasks.
#include "src/commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "src/commands/stubs/stubs.hpp"
#include "tests/common/calls.hpp"

namespace lumivane::commands {
namespace {

using nlohmann::json;
using testing::Answers;
using testing::make_call;

// Dispatches a given Row directly. After dispatch, the call's reply must no longer be pending. The
// shared answers let the test wait for a reply that arrives later.
std::shared_ptr<Answers> call_row(shell::FakeApp& app, const Row& row, json args = json::object(),
                                  std::string_view window = "main") {
  auto answers = std::make_shared<Answers>();
  auto call = make_call(app, row.name, std::move(args), answers, window);
  dispatch(row, call);
  EXPECT_FALSE(call.reply.pending()) << "the dispatcher takes the call";
  return answers;
}

// Looks the command up by name. invoke_handler must report that it handled every name used here.
std::shared_ptr<Answers> call_name(shell::FakeApp& app, std::string_view name,
                                   json args = json::object(), std::string_view window = "main") {
  auto answers = std::make_shared<Answers>();
  auto call = make_call(app, name, std::move(args), answers, window);
  EXPECT_TRUE(invoke_handler(call)) << name;
  return answers;
}

// Every other-edition row, given any argument shape, answers once with the same failure text. The
// message's byte length is pinned at 64.
TEST(OtherEditionCommands, AnswerTheirMessageWhateverTheArguments) {
  shell::FakeApp app;
  const json arguments[] = {json::object(), json::array({1, 2}), json(nullptr), json("x"),
                            json{{"level", 50}, {"id", "\\\\.\\DISPLAY1"}}};
  for (const Row& row : other_edition_rows()) {
    for (const auto& args : arguments) {
      auto answers = call_name(app, row.name, args);
      ASSERT_TRUE(answers->wait()) << row.name;
      EXPECT_FALSE(answers->ok);
      EXPECT_EQ(answers->text, "Fonction disponible uniquement sous Windows (pas encore sur Mac)");
      EXPECT_EQ(answers->count, 1);
    }
  }
  EXPECT_EQ(other_edition_message.size(), 64u);
}

// An "ident-3" window is refused for each of these commands before anything runs, so no request is
// recorded. platform_info still succeeds from it.
TEST(IdentificationWindows, MayCallOnlyPlatformInfo) {
  shell::FakeApp app;
  for (std::string_view name : {"ui_ready", "show_main_window", "clean_temp", "get_settings"}) {
    auto answers = call_name(app, name, json::object(), "ident-3");
    ASSERT_TRUE(answers->wait());
    EXPECT_FALSE(answers->ok);
    EXPECT_EQ(answers->text,
              "Command " + std::string(name) + " is not allowed from an identification window");
  }
  EXPECT_TRUE(app.requests().empty()) << "nothing ran";

  auto info = call_name(app, "platform_info", json::object(), "ident-3");
  ASSERT_TRUE(info->wait());
  EXPECT_TRUE(info->ok) << info->text;

  // Only the "ident-" prefix marks those windows.
  for (std::string_view window : {"ident", "main", "snap-ident-1", "tray-1"}) {
    // These windows lack the exact prefix, so the command gets past the check and reaches its
    // stub.
    auto stub = call_name(app, "clean_temp", json::object(), window);
    ASSERT_TRUE(stub->wait());
    EXPECT_EQ(stub->text, "Fonction disponible uniquement sous Windows (pas encore sur Mac)");
  }
}

// Each body takes one path: a std exception, a non-std throw, a refusal, or a JSON list.
Outcome throws_std(const Context&) { throw std::runtime_error("boom"); }
Outcome throws_other(const Context&) { throw 42; }
Outcome fails(const Context&) { return std::unexpected("Échec précis"); }
Outcome answers_list(const Context&) { return std::string("[1,\"é\"]"); }

// at_once bodies must be answered before dispatch returns, while task and network bodies are
// awaited. A std exception is answered as "Erreur interne : " followed by its message. Any other
// throw becomes "exception inconnue".
TEST(Dispatcher, AnswersExactlyOnceOnEveryPath) {
  const struct {
    Row row;
    bool ok;
    std::string text;
  } cases[] = {
      {{"throws_std_now", Kind::at_once, &throws_std}, false, "Erreur interne : boom"},
      {{"throws_std_task", Kind::task, &throws_std}, false, "Erreur interne : boom"},
      {{"throws_std_network", Kind::network, &throws_std}, false, "Erreur interne : boom"},
      {{"throws_other_now", Kind::at_once, &throws_other},
       false,
       "Erreur interne : exception inconnue"},
      {{"throws_other_task", Kind::task, &throws_other},
       false,
       "Erreur interne : exception inconnue"},
      {{"fails_now", Kind::at_once, &fails}, false, "Échec précis"},
      {{"fails_task", Kind::task, &fails}, false, "Échec précis"},
      {{"list_now", Kind::at_once, &answers_list}, true, "[1,\"é\"]"},
      {{"list_task", Kind::task, &answers_list}, true, "[1,\"é\"]"},
  };
  shell::FakeApp app;
  for (const auto& c : cases) {
    auto answers = call_row(app, c.row);
    if (c.row.kind == Kind::at_once) {
      EXPECT_TRUE(answers->answered()) << "answered before return";
    }
    ASSERT_TRUE(answers->wait()) << c.row.name;
    EXPECT_EQ(answers->ok, c.ok) << c.row.name;
    EXPECT_EQ(answers->text, c.text) << c.row.name;
  }
  // Late second answers would show up here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Tasks held at a gate until the test opens it.
struct Gate {
  // waiting counts the bodies that reached the gate, and open releases all of them. Both are
  // guarded by mutex.
  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;
  bool open = false;
};
Gate gate;

// Announces arrival, then waits up to 60 seconds for open. It returns the null answer in either
// case.
Outcome blocks(const Context&) {
  std::unique_lock lock(gate.mutex);
  ++gate.waiting;
  gate.changed.notify_all();
  gate.changed.wait_for(lock, std::chrono::seconds(60), [] { return gate.open; });
  return null_answer();
}
Outcome quick(const Context&) { return std::string("true"); }

// 200 tasks are held at the gate at the same time. While they wait, an at_once command is answered
// immediately and a quick task and a network command both complete. None of the held tasks has
// answered until the gate opens, and then each of them answers "null".
TEST(Runtime, BlockedTasksDelayNeitherAtOnceCommandsNorOtherTasks) {
  constexpr int blocked = 200;
  static const Row blocking_row{"blocking_task", Kind::task, &blocks};
  static const Row quick_task{"quick_task", Kind::task, &quick};
  static const Row quick_now{"quick_now", Kind::at_once, &quick};
  static const Row quick_network{"quick_network", Kind::network, &quick};
  shell::FakeApp app;

  std::vector<std::shared_ptr<Answers>> held;
  for (int i = 0; i < blocked; ++i) held.push_back(call_row(app, blocking_row));
  {
    // Every blocked body is running at once: the pool grew instead of queueing them.
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(60),
                                      [] { return gate.waiting == blocked; }));
  }
  auto now = call_row(app, quick_now);
  EXPECT_TRUE(now->answered());
  for (const Row* row : {&quick_task, &quick_network}) {
    auto answers = call_row(app, *row);
    ASSERT_TRUE(answers->wait()) << row->name;
    EXPECT_EQ(answers->text, "true");
  }
  // None of the blocked tasks has answered while the gate stays shut.
  for (auto& answers : held) EXPECT_FALSE(answers->answered());

  {
    // open is set under the mutex, so a waiter checking its predicate cannot miss the change
    // before notify_all.
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();
  for (auto& answers : held) {
    ASSERT_TRUE(answers->wait());
    EXPECT_EQ(answers->text, "null");
  }
}

}  // namespace
}  // namespace lumivane::commands
