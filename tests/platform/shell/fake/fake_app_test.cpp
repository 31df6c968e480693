// The fake shell keeps the shell's threading rules, which the system's tests rely on.
#include "platform/shell/fake/fake_app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace lumivane::shell {
namespace {

TEST(FakeApp, WindowRequestsOffTheMainThreadWaitForTheLoop) {
  FakeApp app;
  WindowConfig config;
  config.label = "main";
  config.visible = false;
  ASSERT_TRUE(app.build_window(config));
  EXPECT_FALSE(app.build_window(config)) << "labels are unique";

  bool posted = false;
  // The lambda records both that the request was accepted and that the caller really is off the
  // main thread; joining before the checks ensures posted has been written before it is read.
  std::thread([&] { posted = app.show_window("main") && !app.is_main_thread(); }).join();
  EXPECT_TRUE(posted);
  // show_window returned true at once, but the window stays hidden until serve_pending runs the
  // queued request on the main thread.
  EXPECT_FALSE(app.window("main")->visible) << "not before the main loop runs it";
  app.serve_pending();
  EXPECT_TRUE(app.window("main")->visible);

  // From the main thread, hide_window takes effect immediately, with no serving step in between.
  EXPECT_TRUE(app.hide_window("main")) << "on the main thread: at once";
  EXPECT_FALSE(app.window("main")->visible);
  EXPECT_FALSE(app.show_window("other"));

  // Once the loop is marked gone, a direct post is refused, and so is a show_window from another
  // thread.
  app.set_loop_gone(true);
  EXPECT_FALSE(app.post([] {}));
  bool refused = false;
  std::thread([&] { refused = !app.show_window("main"); }).join();
  EXPECT_TRUE(refused);
}

TEST(FakeApp, BuildsOffTheMainThreadWaitBehindWhatWasPostedAndMayBeRefusedByLabel) {
  FakeApp app;
  WindowConfig config;
  config.label = "old";
  ASSERT_TRUE(app.build_window(config));
  // Dropping the record of building "old" leaves requests() holding only what the worker asks for.
  app.clear_records();
  std::expected<void, std::string> built, refused;
  // The flag is atomic because the worker sets it while the main thread polls it inside
  // serve_until.
  std::atomic<bool> done = false;
  std::thread worker([&] {
    app.destroy_window("old");
    config.label = "new";
    built = app.build_window(config);
    config.label = "refused";
    refused = app.build_window(config);
    done = true;
  });
  app.refuse_window_build("refused");
  // The worker's calls are answered by this serving loop, which stops once the worker has finished
  // all three calls.
  app.serve_until([&] { return done.load(); });
  worker.join();
  EXPECT_TRUE(built);
  EXPECT_FALSE(refused);
  // The refused build leaves no record, and "build new" comes after the destroy that the worker
  // posted before it.
  EXPECT_EQ(app.requests(), (std::vector<std::string>{"destroy old", "build new"}));
  config.label = "other";
  EXPECT_TRUE(app.build_window(config)) << "only that label is refused";
}

TEST(FakeApp, ExitRequests) {
  FakeApp app;
  EXPECT_TRUE(app.request_exit(0));
  EXPECT_EQ(app.exit_status(), 0);
  app.set_exit_deliverable(false);
  // With exit made undeliverable, request_exit fails and the earlier status of 0 is kept rather
  // than replaced by 3.
  EXPECT_FALSE(app.request_exit(3));
  EXPECT_EQ(app.exit_status(), 0);
}

TEST(FakeApp, ShortcutIdsAndRefusals) {
  FakeApp app;
  const auto id = app.register_shortcut("Ctrl+Alt+U");
  ASSERT_TRUE(id);
  // Case and blanks do not matter: this spelling gets the same id as "Ctrl+Alt+U".
  EXPECT_EQ(app.register_shortcut(" ctrl + ALT+u"), id) << "one shortcut, one id";
  EXPECT_NE(app.register_shortcut("Ctrl+Alt+I"), id);
  EXPECT_FALSE(app.register_shortcut("Ctrl++U"));
  EXPECT_FALSE(app.register_shortcut(""));
  app.refuse_shortcut("Ctrl+Alt+M");
  EXPECT_FALSE(app.register_shortcut("Ctrl+Alt+M"));
  // The three successful calls give three entries here, two of them sharing one id.
  EXPECT_EQ(app.shortcuts().size(), 3u);
  app.unregister_all_shortcuts();
  EXPECT_TRUE(app.shortcuts().empty());

  ShortcutEvent seen;
  Hooks hooks;
  hooks.on_shortcut = [&](App&, const ShortcutEvent& event) { seen = event; };
  app.set_hooks(std::move(hooks));
  // The hook has already run when fire_shortcut returns, so seen can be checked at once.
  app.fire_shortcut(*id, ShortcutEvent::State::released);
  EXPECT_EQ(seen.id, *id);
  EXPECT_EQ(seen.state, ShortcutEvent::State::released);
}

}  // namespace
}  // namespace lumivane::shell
