/*
 * Prepares each window-management test. The fake shell is made once per process and stored as the
 * application handle; then the emulated Mac is reset, this process is attached, settings are
 * restored and the fake's records are cleared. TearDown checks that every Accessibility object
 * made in the meantime was released, and the static helpers wrap machine updates, snapshots and
 * faults in assertions.
 */
#include "tests/mac/wm/fixture.hpp"

#include <unistd.h>

#include "foundation/runtime/main_thread.hpp"
#include "platform/mac/ax.hpp"
#include "src/store/store.hpp"

namespace lumivane::wm::testing {

shell::FakeApp& fake_app() {
  // Made once and never deleted, so the stored handle stays valid for the whole process.
  static auto* app = [] {
    auto* made = new shell::FakeApp();
    store_main_app_handle(*made);
    return made;
  }();
  return *app;
}

void MacTest::SetUp() {
  fake_app();
  ASSERT_TRUE(mac::machine::reset());
  ASSERT_TRUE(mac::machine::attach_program(::getpid()));
  reset_settings();
  fake_app().clear_records();
  live_before_ = mac::ax::live_objects();
}

void MacTest::TearDown() { EXPECT_EQ(mac::ax::live_objects(), live_before_); }

void MacTest::change(const std::function<void(mac::machine::Document&)>& edit) {
  auto done = mac::machine::update(edit);
  ASSERT_TRUE(done) << done.error();
}

mac::machine::Document MacTest::state() {
  auto snap = mac::machine::snapshot();
  EXPECT_TRUE(snap);
  return snap ? **snap : mac::machine::Document();
}

void MacTest::add_fault(mac::machine::Document fault) {
  ASSERT_TRUE(mac::machine::add_fault(std::move(fault)));
}

nlohmann::json MacTest::window(std::int64_t pid, std::int64_t window_id) {
  const auto doc = state();
  const auto* app = mac::machine::find_application(doc, pid);
  if (app == nullptr) return nullptr;
  const auto* found = mac::machine::find_window(*app, window_id);
  if (found == nullptr) return nullptr;
  // Only the frame fields, as a four-element array; a missing application or window gives null
  // instead.
  return {found->at("x"), found->at("y"), found->at("w"), found->at("h")};
}

void MacTest::set_gap(std::uint32_t gap) {
  update_settings([gap](Settings& settings) { settings.windows.gap = gap; });
}

void MacTest::reset_settings() {
  update_settings([](Settings& settings) { settings = Settings(); });
}

}  // namespace lumivane::wm::testing
