// The shortcut table, its registration through the fake shell and the dispatch of presses.
#include "src/mac/wm/shortcuts.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "src/store/store.hpp"
#include "tests/mac/wm/fixture.hpp"

namespace lumivane::wm {
namespace {

using testing::fake_app;
using testing::MacTest;
using Json = nlohmann::json;

Scenario scenario(std::string id, std::string name, std::optional<std::string> hotkey) {
  Scenario s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.hotkey = std::move(hotkey);
  return s;
}

std::vector<std::string> keys_of(const std::vector<ShortcutRow>& rows) {
  std::vector<std::string> keys;
  for (const auto& row : rows) keys.push_back(row.keys);
  return keys;
}

TEST(ShortcutRows, FollowTheSettings) {
  Settings settings;
  auto rows = shortcut_rows(settings);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].keys, "Ctrl+Alt+Shift+M");
  EXPECT_EQ(rows[0].group, "Son");
  EXPECT_EQ(rows[0].action, ShortcutAction(ToggleMic{}));
  EXPECT_EQ(rows[1].action, ShortcutAction(PlaceZone{{0, 0, 0.5, 1}}));
  EXPECT_EQ(rows[10].label, "Tiers central");
  EXPECT_EQ(
      std::get<PlaceZone>(rows[10].action).zone.x + std::get<PlaceZone>(rows[11].action).zone.w,
      2.0 / 3.0);
  EXPECT_EQ(
      std::get<PlaceZone>(rows[11].action).zone.x + std::get<PlaceZone>(rows[11].action).zone.w,
      1.0);
  EXPECT_EQ(rows[14].action, ShortcutAction(WindowAction{NamedAction::maximize}));
  EXPECT_EQ(rows[17].label, "Envoyer sur l'écran suivant");
  EXPECT_EQ(rows[19].keys, "Ctrl+Alt+M");
  EXPECT_EQ(rows[19].action, ShortcutAction(HideOtherApps{}));
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].group, "Fenêtres");

  settings.windows.hotkeys = false;
  settings.scenarios = {
      scenario("a", "Soirée", "Ctrl+Alt+1"),     scenario("b", "Absent", std::nullopt),
      scenario("c", "Blanc", " \t\n"),           scenario("d", "Insécable", "\u00a0\u3000"),
      scenario("e", "Entouré", "  Ctrl+Alt+2 "), scenario("f", "Vide", ""),
  };
  rows = shortcut_rows(settings);
  EXPECT_EQ(keys_of(rows),
            (std::vector<std::string>{"Ctrl+Alt+Shift+M", "Ctrl+Alt+1", "  Ctrl+Alt+2 "}));
  EXPECT_EQ(rows[1].label, "Scénario « Soirée »");
  EXPECT_EQ(rows[1].group, "Scénarios");
  EXPECT_EQ(rows[1].action, ShortcutAction(RunScenario{"a"}));
}

TEST(HotkeysJson, IsTheInterfacesShape) {
  const std::vector<HotkeyEntry> entries = {
      {"Ctrl+Alt+Shift+M", "Couper / réactiver le micro", "Son", true},
      {"K\"", "«\\»", "Scénarios", false}};
  EXPECT_EQ(
      json::to_text(entries),
      "[{\"keys\":\"Ctrl+Alt+Shift+M\",\"label\":\"Couper / réactiver le micro\","
      "\"group\":\"Son\",\"registered\":true},"
      "{\"keys\":\"K\\\"\",\"label\":\"«\\\\»\",\"group\":\"Scénarios\",\"registered\":false}]");
  EXPECT_EQ(json::to_text(std::vector<HotkeyEntry>{}), "[]");
}

class ShortcutTest : public MacTest {
 protected:
  // Waits for the n-th "settings-changed" of this test.
  static void wait_for_settings_changed(std::size_t n) {
    fake_app().serve_until([n] {
      const auto events = fake_app().events();
      return std::ranges::count(events, std::string("settings-changed"), &shell::FakeEvent::name) >=
             static_cast<std::ptrdiff_t>(n);
    });
  }

  // The id the shell answered for the first row bound to this action.
  static std::uint32_t id_of(const ShortcutAction& action) {
    for (const auto& binding : *shortcut_actions_lock().lock()) {
      if (binding.action == action) return binding.id;
    }
    ADD_FAILURE() << "no binding";
    return 0;
  }

  static void press(const ShortcutAction& action) {
    on_shortcut_event(fake_app(), {id_of(action), shell::ShortcutEvent::State::pressed});
  }
};

TEST_F(ShortcutTest, RegistrationListsRefusedRowsAsNotRegistered) {
  fake_app().refuse_shortcut("Ctrl+Alt+T");
  update_settings([](Settings& s) {
    s.windows.hotkeys = true;
    s.scenarios = {scenario("x", "Travail", "Ctrl++"), scenario("y", "Soirée", "Ctrl+Alt+S")};
  });
  register_shortcuts(fake_app());
  const auto list = hotkey_list();
  ASSERT_EQ(list.size(), 22u);
  for (const auto& entry : list) {
    const bool refused = entry.keys == "Ctrl+Alt+T" || entry.keys == "Ctrl++";
    EXPECT_EQ(entry.registered, !refused) << entry.keys;
  }
  EXPECT_EQ(list[21], (HotkeyEntry{"Ctrl+Alt+S", "Scénario « Soirée »", "Scénarios", true}));
  EXPECT_EQ(shortcut_actions_lock().lock()->size(), 20u);
  EXPECT_EQ(fake_app().shortcuts().size(), 20u);
  EXPECT_EQ(hotkeys_text(), json::to_text(list));

  // Registering again starts from nothing: hotkeys off leaves the microphone and a scenario.
  update_settings([](Settings& s) { s.windows.hotkeys = false; });
  register_shortcuts(fake_app());
  EXPECT_EQ(hotkey_list().size(), 3u);
  EXPECT_EQ(fake_app().shortcuts(), (std::vector<std::string>{"Ctrl+Alt+Shift+M", "Ctrl+Alt+S"}));
  EXPECT_EQ(hotkeys_text(), json::to_text(hotkey_list()));  // the kept answer follows
}

// The table is built before the main thread's turn: a registration whose turn comes after a
// newer one's must not put its older table back.
TEST_F(ShortcutTest, AnOlderTableNeverReplacesANewerOne) {
  update_settings([](Settings& s) {
    s.windows.hotkeys = false;
    s.scenarios = {scenario("a", "Avant", "Ctrl+Alt+A")};
  });
  std::atomic<bool> finished = false;
  std::thread older([&] {
    register_shortcuts(fake_app());
    finished = true;
  });
  // Time for the worker to build its table and post its turn; a slower start only makes the
  // case an easy one (it would then read the newer settings too).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  update_settings([](Settings& s) { s.scenarios = {scenario("b", "Après", "Ctrl+Alt+B")}; });
  register_shortcuts(fake_app());  // on the main thread: at once, before the worker's turn
  fake_app().serve_until([&] { return finished.load(); });
  older.join();
  EXPECT_EQ(fake_app().shortcuts(), (std::vector<std::string>{"Ctrl+Alt+Shift+M", "Ctrl+Alt+B"}));
  EXPECT_EQ(hotkey_list().back().keys, "Ctrl+Alt+B");
  EXPECT_EQ(hotkeys_text(), json::to_text(hotkey_list()));
}

TEST_F(ShortcutTest, PressRunsTheBoundActionOnTheFocusedWindowThenSendsSettingsChanged) {
  update_settings([](Settings& s) { s.windows.hotkeys = true; });
  register_shortcuts(fake_app());
  const auto left = id_of(PlaceZone{{0, 0, 0.5, 1}});

  on_shortcut_event(fake_app(), {left, shell::ShortcutEvent::State::released});
  on_shortcut_event(fake_app(), {12345, shell::ShortcutEvent::State::pressed});
  fake_app().serve_pending();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fake_app().events().empty());

  on_shortcut_event(fake_app(), {left, shell::ShortcutEvent::State::pressed});
  wait_for_settings_changed(1);
  EXPECT_TRUE(window(1204, 2101) == Json({8, 33, 708, 789})) << window(1204, 2101);

  // A refused action and a failing one are dropped; settings-changed follows all the same.
  handle_shortcut(fake_app(), WindowAction{NamedAction::topmost});
  EXPECT_EQ(fake_app().events().size(), 2u);
  change([](auto& doc) { doc["permissions"]["accessibility"] = false; });
  press(WindowAction{NamedAction::center});
  wait_for_settings_changed(3);
  EXPECT_TRUE(window(1204, 2101) == Json({8, 33, 708, 789}));
  for (const auto& event : fake_app().events()) EXPECT_EQ(event.payload, "null");
}

TEST_F(ShortcutTest, MicrophoneAndScenarioPressesEndWithSettingsChanged) {
  update_settings([](Settings& s) { s.scenarios = {scenario("y", "Soirée", "Ctrl+Alt+S")}; });
  register_shortcuts(fake_app());
  // The default microphone is live: the press mutes it and says so before settings-changed.
  press(ToggleMic{});
  wait_for_settings_changed(1);
  const auto events = fake_app().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "mic-toggled");
  EXPECT_EQ(events[0].payload, "true");
  EXPECT_EQ(events[1].name, "settings-changed");
  EXPECT_EQ(state()["audio"]["devices"][0]["input"]["mute"], 1);
  // A toggle that fails (no default input to be read) says nothing of the microphone.
  add_fault({{"call", "coreaudio.get"}, {"match", {{"selector", "dIn "}}}, {"kind", "error"}});
  press(ToggleMic{});
  wait_for_settings_changed(2);
  // The press runs the stored scenario by the command's own lookup.
  update_settings([](Settings& s) { s.scenarios[0].actions.volume = 0.25f; });
  press(RunScenario{"y"});
  wait_for_settings_changed(3);
  EXPECT_EQ(state()["audio"]["devices"][1]["output"]["volume"]["0"], 0.25);
  // The scenario was deleted since: nothing runs, settings-changed all the same.
  update_settings([](Settings& s) { s.scenarios.clear(); });
  press(RunScenario{"y"});
  wait_for_settings_changed(4);
  EXPECT_EQ(
      std::ranges::count(fake_app().events(), std::string("mic-toggled"), &shell::FakeEvent::name),
      1);
  EXPECT_EQ(state()["audio"]["devices"][0]["input"]["mute"], 1);
}

TEST_F(ShortcutTest, APoisonedTableKeepsItsContentAndPressesDoNothing) {
  update_settings([](Settings& s) {
    s.windows.hotkeys = true;
    s.scenarios.clear();
  });
  register_shortcuts(fake_app());
  const auto bound = shortcut_actions_lock().lock()->size();
  shortcut_actions_lock().poison();
  update_settings([](Settings& s) { s.windows.hotkeys = false; });
  register_shortcuts(fake_app());
  EXPECT_EQ(hotkey_list().size(), 1u);  // the other table is still replaced
  EXPECT_EQ(shortcut_actions_lock().lock()->size(), bound);
  press(ToggleMic{});
  fake_app().serve_pending();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fake_app().events().empty());
  hotkey_list_lock().poison();
  EXPECT_TRUE(hotkey_list().empty());
}

}  // namespace
}  // namespace lumivane::wm
