// The application's own commands through the dispatcher: the built-in commands and the
// settings rows' argument refusals.
#include <gtest/gtest.h>

#include "src/app/main_window.hpp"
#include "src/commands/dispatch.hpp"
#include "src/store/settings_changed.hpp"
#include "tests/common/calls.hpp"

namespace lumivane::app {
namespace {

using nlohmann::json;
using testing::Answers;
using testing::make_call;

// Builds a call for the named command, runs it through commands::invoke_handler and returns the
// Answers the reply fills. The EXPECT fails, tagged with the name, if the dispatcher does not take
// the call. Arguments default to an empty object and the window label to "main".
std::shared_ptr<Answers> call_name(shell::FakeApp& app, std::string_view name,
                                   json args = json::object(), std::string_view window = "main") {
  auto answers = std::make_shared<Answers>();
  auto call = make_call(app, name, std::move(args), answers, window);
  EXPECT_TRUE(commands::invoke_handler(call)) << name;
  return answers;
}

// Each row's bad arguments must be refused with the dispatcher's "invalid args" text, which names
// the key and the command. An array where an object belongs counts as the key being missing, as
// the import_settings row shows.
TEST(SettingsRows, RefuseBadArgumentsBeforeTheBody) {
  shell::FakeApp app;
  const struct {
    std::string_view name;
    json args;
    std::string text;
  } cases[] = {
      {"save_settings", json::object(),
       "invalid args `settings` for command `save_settings`: command save_settings missing "
       "required key settings"},
      {"save_settings",
       {{"settings", "x"}},
       "invalid args `settings` for command `save_settings`: invalid type: string \"x\", "
       "expected struct Settings"},
      {"export_settings",
       {{"path", nullptr}},
       "invalid args `path` for command `export_settings`: invalid type: null, expected a "
       "string"},
      {"import_settings", json::array({"/tmp/x"}),
       "invalid args `path` for command `import_settings`: command import_settings missing "
       "required key path"},
  };
  for (const auto& c : cases) {
    auto answers = call_name(app, c.name, c.args);
    // wait() reports whether the reply arrived; ASSERT stops the loop if one never does.
    ASSERT_TRUE(answers->wait());
    EXPECT_FALSE(answers->ok);
    EXPECT_EQ(answers->text, c.text);
  }
  // get_settings reads no arguments, so even a bare string is accepted. Its answer is the settings
  // as JSON, starting with version 1.
  auto read = call_name(app, "get_settings", json("ignored"));
  EXPECT_TRUE(read->ok);
  EXPECT_TRUE(read->text.starts_with("{\"version\":1,")) << read->text;
}

// Each test starts with one hidden "main" window, show_main_pending cleared and the build records
// wiped, so requests() holds only what the command under test asked for.
class BuiltIns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag outlives each test, so it is cleared here to keep an earlier test's value from
    // causing a reveal.
    show_main_pending = false;
    shell::WindowConfig main;
    main.label = "main";
    main.visible = false;
    ASSERT_TRUE(app_.build_window(main));
    app_.clear_records();
  }
  // Counts "show main" requests, to prove the main window was revealed exactly as often as
  // expected.
  int reveals() {
    int shows = 0;
    for (const auto& request : app_.requests()) shows += request == "show main";
    return shows;
  }
  shell::FakeApp app_;
};

// ui_ready always answers null. It reveals only while show_main_pending is set, and the second
// call finds the flag already cleared, so one unminimize/show/focus sequence is recorded.
TEST_F(BuiltIns, UiReadyRevealsOnlyWhenTheWindowIsWaiting) {
  auto first = call_name(app_, "ui_ready");
  EXPECT_EQ(first->text, "null");
  EXPECT_EQ(reveals(), 0);

  show_main_pending = true;
  call_name(app_, "ui_ready");
  call_name(app_, "ui_ready");
  EXPECT_EQ(app_.requests(),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  EXPECT_TRUE(app_.window("main")->visible);
}

TEST_F(BuiltIns, UiReadyRacingTheWatchdogRevealsOnce) {
  // Two hundred rounds give the race between ui_ready and a watchdog thread many chances to
  // overlap. Only one of the two may reveal in each round.
  for (int round = 0; round < 200; ++round) {
    app_.clear_records();
    show_main_pending = true;
    std::atomic<bool> go{false};
    std::thread watchdog([&] {
      // Spin until released, so the watchdog's exchange runs as close as possible to the ui_ready
      // call.
      while (!go) {
      }
      if (show_main_pending.exchange(false)) reveal_main_window(app_);
    });
    go = true;
    auto answers = call_name(app_, "ui_ready");
    watchdog.join();
    app_.serve_pending();  // the watchdog's requests were posted to the main loop
    EXPECT_EQ(answers->text, "null");
    ASSERT_EQ(reveals(), 1) << "round " << round;
  }
}

TEST_F(BuiltIns, ShowMainWindow) {
  // Only labels beginning "tray-" are destroyed when main is shown: "tray-1" and "tray-" go, while
  // "snap-1" and "tray" stay.
  for (std::string_view label : {"tray-1", "tray-", "snap-1", "tray"}) {
    shell::WindowConfig config;
    config.label = label;
    ASSERT_TRUE(app_.build_window(config));
  }
  app_.clear_records();

  // A non-string view is refused before any window work, so neither a request nor an event is
  // recorded.
  auto rejected = call_name(app_, "show_main_window", {{"view", 5}});
  EXPECT_FALSE(rejected->ok);
  EXPECT_EQ(rejected->text,
            "invalid args `view` for command `show_main_window`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_TRUE(app_.requests().empty());
  EXPECT_TRUE(app_.events().empty());

  // Unknown keys such as "other" are ignored.
  auto shown = call_name(app_, "show_main_window", {{"view", "windows"}, {"other", 1}});
  EXPECT_TRUE(shown->ok);
  EXPECT_EQ(shown->text, "null");
  auto requests = app_.requests();
  // The two destroy requests may come in either order, so only the first two entries are sorted
  // before comparing.
  std::sort(requests.begin(), requests.begin() + 2);
  EXPECT_EQ(requests, (std::vector<std::string>{"destroy tray-", "destroy tray-1",
                                                "unminimize main", "show main", "focus main"}));
  ASSERT_EQ(app_.events().size(), 1u);
  EXPECT_EQ(app_.events()[0].name, "open-view");
  EXPECT_EQ(app_.events()[0].payload, "\"windows\"");

  // An absent or null view still reveals the window but sends no open-view event.
  for (const json& args : {json::object(), json{{"view", nullptr}}}) {
    app_.clear_records();
    EXPECT_EQ(call_name(app_, "show_main_window", args)->text, "null");
    EXPECT_EQ(reveals(), 1);
    EXPECT_TRUE(app_.events().empty());
  }
  app_.clear_records();
  call_name(app_, "show_main_window", {{"view", "a\"b"}});
  ASSERT_EQ(app_.events().size(), 1u);
  // The payload is JSON text, so the quote is escaped: a"b becomes "a\"b".
  EXPECT_EQ(app_.events()[0].payload, "\"a\\\"b\"");
}

TEST_F(BuiltIns, EmitSettingsChanged) {
  // Each call sends its own settings-changed event with a null payload; two calls give two events.
  emit_settings_changed(app_);
  emit_settings_changed(app_);
  ASSERT_EQ(app_.events().size(), 2u);
  for (const auto& event : app_.events()) {
    EXPECT_EQ(event.name, "settings-changed");
    EXPECT_EQ(event.payload, "null");
  }
  // With set_loop_gone(true) the send fails; the call must return without throwing.
  app_.set_loop_gone(true);
  emit_settings_changed(app_);  // a failed send is dropped
}

TEST_F(BuiltIns, PlatformInfo) {
  // platform_info ignores its arguments, an array here. The expected dataPath is built from HOME,
  // so the test needs HOME to be set.
  auto answers = call_name(app_, "platform_info", json::array());
  ASSERT_TRUE(answers->ok);
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(answers->text, "{\"supported\":true,\"os\":\"macos\",\"dataPath\":\"" + home +
                               "/Library/Application Support/Lumivane/Lumivane.data\","
                               "\"storageError\":null,\"version\":\"1.3.1\"}");
}

}  // namespace
}  // namespace lumivane::app
