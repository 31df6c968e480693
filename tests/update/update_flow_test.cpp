// The update commands through the dispatcher, and the periodic loop and the menu-bar icon on
// the same pending update.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "foundation/runtime/tasks.hpp"
#include "src/app/background_loop.hpp"
#include "src/app/tray.hpp"
#include "src/commands/dispatch.hpp"
#include "src/update/update_check.hpp"
#include "tests/common/calls.hpp"
#include "tests/update/service.hpp"

namespace lumivane::update {
namespace {

using testing::json_answer;
using testing::service;
using testing::update_path;

std::string manifest(std::string_view version) {
  return R"({"version":")" + std::string(version) +
         R"(","platforms":{"darwin-x86_64":{"url":"u","signature":"s"}}})";
}

std::string record(std::string_view version) {
  return R"({"current":"1.3.1","version":")" + std::string(version) +
         R"(","notes":"","date":null,"pageUrl":")" + service().stub.base() +
         R"(/telechargement/lumivane?platform=macos"})";
}

class UpdateFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    service().stub.clear();
    *pending_update_slot().lock() = std::nullopt;
    shell::TrayConfig tray;
    tray.id = "main";
    tray.tooltip = "Lumivane";
    ASSERT_TRUE(app_.build_tray(tray));
  }
  void TearDown() override { *pending_update_slot().lock() = std::nullopt; }

  // The command's answer: "ok <JSON>" or "err <text>".
  std::string call(std::string_view name) {
    auto answers = std::make_shared<testing::Answers>();
    auto call = testing::make_call(app_, name, nlohmann::json::object(), answers);
    EXPECT_TRUE(commands::invoke_handler(call));
    EXPECT_TRUE(answers->wait(&app_));
    return (answers->ok ? "ok " : "err ") + answers->text;
  }
  void serve(int status, std::string body) {
    service().stub.answer(update_path, json_answer(status, std::move(body)));
  }
  std::vector<std::string> announced() {
    app_.serve_pending();
    std::vector<std::string> payloads;
    for (const auto& event : app_.events()) {
      if (event.name == events::update_available) payloads.push_back(event.payload);
    }
    return payloads;
  }
  std::string tooltip() {
    app_.serve_pending();
    return app_.tray("main")->config.tooltip;
  }

  shell::FakeApp app_;
};

TEST_F(UpdateFlow, CommandsAnswerTheCheckAndTheSlot) {
  EXPECT_EQ(call("pending_update"), "ok null");
  serve(200, manifest("2.0.0"));
  EXPECT_EQ(call("check_update"), "ok " + record("2.0.0"));
  EXPECT_EQ(call("pending_update"), "ok " + record("2.0.0"));
  serve(500, manifest("3.0.0"));
  EXPECT_EQ(call("check_update"), "err Le serveur a répondu 500");
  EXPECT_EQ(call("pending_update"), "ok " + record("2.0.0"));
  serve(204, "");
  EXPECT_EQ(call("check_update"), "ok null");
  EXPECT_EQ(call("pending_update"), "ok null");
  EXPECT_TRUE(announced().empty());  // the commands send no event
}

TEST_F(UpdateFlow, TheLoopAnnouncesOnlyANewVersionAndTheIconFollows) {
  const LoopServices loop = program_loop_services(app_);
  serve(200, manifest("X"));
  EXPECT_EQ(call("check_update"), "ok " + record("X"));
  update_step(2, loop);  // finds X again: it was pending already
  EXPECT_TRUE(announced().empty());

  serve(200, manifest("Y"));
  update_step(4, loop);
  EXPECT_EQ(announced(), std::vector<std::string>{record("Y")});
  EXPECT_EQ(tooltip(), "Lumivane \u2014 mise \u00e0 jour Y disponible");

  // The interface's own check withdraws it; the blink thread's next pass restores the plain
  // tooltip, though nothing else refreshes the icon.
  BlinkState blink;
  blink_pass(app_, blink, std::nullopt);
  serve(204, "");
  EXPECT_EQ(call("check_update"), "ok null");
  EXPECT_EQ(tooltip(), "Lumivane \u2014 mise \u00e0 jour Y disponible");
  blink_pass(app_, blink, std::nullopt);
  EXPECT_EQ(tooltip(), "Lumivane");
  EXPECT_EQ(announced().size(), 1u);
}

// More checks than the pool for blocking work has threads, each held by a service that sends a
// byte a second: with the check lane full, reviews and ideas still go out and are answered.
TEST_F(UpdateFlow, ReviewsAndIdeasNeverWaitBehindStalledChecks) {
  constexpr int stalled = 2 * runtime::blocking_thread_ceiling;
  auto& stub = service().stub;
  stub.answer(update_path, {.status = 200, .body = std::string(4096, ' '), .trickle_ms = 1000});
  stub.answer("/api/apps/lumivane/reviews", json_answer(200, "{}"));
  std::vector<std::shared_ptr<testing::Answers>> checks;
  for (int i = 0; i < stalled; ++i) {
    checks.push_back(std::make_shared<testing::Answers>());
    auto call = testing::make_call(app_, "check_update", nlohmann::json::object(), checks.back());
    ASSERT_TRUE(commands::invoke_handler(call));
  }
  // Every thread of the check lane is held by the service before the forms are sent. The
  // limit only turns a lane that never fills into a failure.
  const bool full =
      stub.wait_in_flight(update_path, runtime::blocking_thread_ceiling, std::chrono::minutes(2));
  if (!full) {
    const std::size_t held = stub.in_flight(update_path);
    app_.serve_pending();
    std::string ended;
    for (const auto& check : checks) {
      if (check->answered()) ended += "\n" + check->text;
    }
    stub.clear();
    FAIL() << "the check lane never filled: " << held << " checks held; ended:" << ended;
  }
  const std::pair<const char*, nlohmann::json> forms[] = {
      {"send_review",
       {{"rating", 5}, {"comment", "c"}, {"publish", false}, {"name", ""}, {"email", ""}}},
      {"send_suggestion", {{"text", "Un mode nuit"}, {"name", ""}, {"email", ""}}},
  };
  for (const auto& [name, args] : forms) {
    SCOPED_TRACE(name);
    auto answers = std::make_shared<testing::Answers>();
    auto call = testing::make_call(app_, name, args, answers);
    ASSERT_TRUE(commands::invoke_handler(call));
    ASSERT_TRUE(answers->wait(&app_));
    EXPECT_TRUE(answers->ok) << answers->text;
  }
  // The lane stayed full the whole time: the held checks only end when the service lets go.
  EXPECT_GE(stub.in_flight(update_path), runtime::blocking_thread_ceiling);
  stub.clear();  // the stalled answers end
  for (const auto& check : checks) EXPECT_TRUE(check->wait(&app_));
}

}  // namespace
}  // namespace lumivane::update
