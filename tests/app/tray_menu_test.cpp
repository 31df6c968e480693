// The menu-bar menu: its entries byte for byte and the handler.
#include "src/app/tray_menu.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/mac/machine.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/mac/wm/frontmost.hpp"

namespace lumivane {
namespace {

using shell::MenuEntry;

// Mirrors MenuEntry's kind, label, id and enabled flag with nested children of its own type, so a
// whole expected menu tree can be written as a single braced literal.
struct Expected {
  MenuEntry::Kind kind;
  const char* label;
  const char* id;
  bool enabled;
  std::vector<Expected> children;
};

// Walks both trees level by level. The size check is an ASSERT, so on a mismatch it returns from
// this call before any entry is indexed past the end of got. Each entry then recurses with a
// dotted path, so the second child of the sixth entry is reported as "menu.6.2".
void expect_entries(const std::vector<MenuEntry>& got, const std::vector<Expected>& want,
                    const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Numbers entries from one, matching the path given to the recursive call below.
    SCOPED_TRACE(where + " entry " + std::to_string(i + 1));
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].label, want[i].label);
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].enabled, want[i].enabled);
    expect_entries(got[i].children, want[i].children, where + "." + std::to_string(i + 1));
  }
}

// Labels and ids are compared exactly, including the spaces that pad each label before its
// shortcut, so a single changed character or space fails. The title is the only disabled entry.
// Submenus and separators carry an empty id, and separators also carry an empty label.
TEST(TrayMenu, EntriesByteForByte) {
  constexpr auto item = MenuEntry::Kind::item;
  constexpr auto sub = MenuEntry::Kind::submenu;
  constexpr auto sep = MenuEntry::Kind::separator;
  const std::vector<Expected> want = {
      {item, "Placer la dernière fenêtre utilisée", "title", false, {}},
      {item, "Moitié gauche       ⌃⌥←", "z:0,0,0.5,1", true, {}},
      {item, "Moitié droite         ⌃⌥→", "z:0.5,0,0.5,1", true, {}},
      {item, "Moitié haute         ⌃⌥↑", "z:0,0,1,0.5", true, {}},
      {item, "Moitié basse         ⌃⌥↓", "z:0,0.5,1,0.5", true, {}},
      {sub,
       "Quarts",
       "",
       true,
       {
           {item, "Haut gauche        ⌃⌥U", "z:0,0,0.5,0.5", true, {}},
           {item, "Haut droit           ⌃⌥I", "z:0.5,0,0.5,0.5", true, {}},
           {item, "Bas gauche          ⌃⌥J", "z:0,0.5,0.5,0.5", true, {}},
           {item, "Bas droit             ⌃⌥K", "z:0.5,0.5,0.5,0.5", true, {}},
       }},
      {sub,
       "Tiers",
       "",
       true,
       {
           {item, "Premier tiers        ⌃⌥D", "z:0,0,0.3333333333333333,1", true, {}},
           {item,
            "Tiers central         ⌃⌥F",
            "z:0.3333333333333333,0,0.3333333333333333,1",
            true,
            {}},
           {item,
            "Dernier tiers         ⌃⌥G",
            "z:0.6666666666666666,0,0.3333333333333333,1",
            true,
            {}},
           {item, "Deux tiers gauche  ⌃⌥E", "z:0,0,0.6666666666666666,1", true, {}},
           {item,
            "Deux tiers droite    ⌃⌥R",
            "z:0.3333333333333333,0,0.6666666666666666,1",
            true,
            {}},
       }},
      {sep, "", "", true, {}},
      {item, "Plein écran            ⌃⌥↩", "a:maximize", true, {}},
      {item, "Centrer", "a:center", true, {}},
      {item, "Écran suivant         ⌃⌥N", "a:next_monitor", true, {}},
      {item, "Écran précédent     ⌃⌥B", "a:prev_monitor", true, {}},
      {sep, "", "", true, {}},
      {item, "Masquer les autres applis", "hide_others", true, {}},
      {sep, "", "", true, {}},
      {item, "Ouvrir Lumivane", "open", true, {}},
      {item, "Quitter Lumivane", "quit", true, {}},
  };
  // build_tray_menu builds the menu from the app alone, so a FakeApp with no windows is enough.
  shell::FakeApp app;
  expect_entries(build_tray_menu(app), want, "menu");
}

// The handler against the emulated Mac of this test's HOME.
class TrayMenuHandler : public ::testing::Test {
 protected:
  // Resets the emulated machine, attaches this process, and builds a hidden "main" window so that
  // reveal requests have a target. Records are then cleared so the window build itself never shows
  // up in requests().
  void SetUp() override {
    ASSERT_TRUE(mac::machine::reset());
    ASSERT_TRUE(mac::machine::attach_program(::getpid()));
    shell::WindowConfig main;
    main.label = "main";
    main.visible = false;
    ASSERT_TRUE(app_.build_window(main));
    app_.clear_records();
  }

  // Runs the handler on another thread, as the menu callback does, serving the main loop.
  void choose(std::string_view id) {
    // done is set only by a callback posted to the main loop after handle_tray_menu returns, and
    // serve_until keeps serving that loop until it sees done. This means choose returns only after
    // the handler and everything it posted have run.
    bool done = false;
    std::thread([&] {
      handle_tray_menu(app_, id);
      app_.post([&] { done = true; });
    }).detach();
    app_.serve_until([&] { return done; });
  }

  // A reveal is exactly these three requests in this order, plus one "open-view" event whose
  // payload is the JSON string "windows", quotes included.
  bool revealed_with_windows_page() {
    const auto requests = app_.requests();
    const auto events = app_.events();
    return requests == std::vector<std::string>{"unminimize main", "show main", "focus main"} &&
           events.size() == 1 && events[0].name == "open-view" &&
           events[0].payload == "\"windows\"";
  }

  // Records the requests and events that the assertions read back.
  shell::FakeApp app_;
};

// Covers a well-formed zone, a well-formed action, an empty action and a zone with a non-numeric
// field. All of them must reveal the window page once accessibility is turned off in the emulated
// document.
TEST_F(TrayMenuHandler, FailedPlacementRevealsTheWindowPage) {
  // Without the Accessibility permission every placement fails, quietly, and opens the window
  // page instead.
  ASSERT_TRUE(mac::machine::update(
      [](mac::machine::Document& doc) { doc["permissions"]["accessibility"] = false; }));
  for (const char* id : {"z:0,0,0.5,1", "a:maximize", "a:", "z:0,x,0,0.5,1"}) {
    SCOPED_TRACE(id);
    // Cleared on each pass, so each id's reveal is judged on its own records.
    app_.clear_records();
    choose(id);
    EXPECT_TRUE(revealed_with_windows_page());
  }
}

// Records are not cleared between ids, so any id that emitted something would also fail every
// later iteration. The list includes five numbers, a space after "z:", an unknown prefix and
// near-misses of real ids.
TEST_F(TrayMenuHandler, IdsThatDoNothing) {
  for (const char* id : {"title", "", "z", "z:", "z:0,0,0.5,1,2", "z: 0,0,0.5,1", "x:1", "opem",
                         "hide_other", "quitt"}) {
    SCOPED_TRACE(id);
    choose(id);
    EXPECT_TRUE(app_.requests().empty());
    EXPECT_TRUE(app_.events().empty());
  }
}

// open produces the same three requests as a failed placement but no open-view event. quit sends
// no request; it only sets the loop's exit status, which must be 0.
TEST_F(TrayMenuHandler, OpenRevealsWithoutEventAndQuitAsksTheLoop) {
  choose("open");
  EXPECT_EQ(app_.requests(),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  EXPECT_TRUE(app_.events().empty());
  choose("quit");
  EXPECT_EQ(app_.exit_status(), 0);
}

// Picks the seeded application that is frontmost, not marked self, and has at least one window,
// then records it through remember_frontmost along with this process's pid.
TEST_F(TrayMenuHandler, PlacesTheLastFrontmostWindow) {
  // The seeded Mac's frontmost application, remembered as the tracker would.
  const auto snapshot = mac::machine::snapshot();
  ASSERT_TRUE(snapshot);
  const auto& apps = (**snapshot)["applications"];
  const auto frontmost = (**snapshot)["frontmost_pid"];
  const auto other = std::find_if(apps.begin(), apps.end(), [&](const auto& a) {
    return a["pid"] == frontmost && !a.value("self", false) && !a["windows"].empty();
  });
  ASSERT_NE(other, apps.end());
  // The focused window's id is captured before placing, so the window can be found again in the
  // later snapshot.
  wm::remember_frontmost(wm::FrontmostApp{(*other)["pid"].get<pid_t>(), "Autre"}, ::getpid());
  const auto window_id = (*other)["focused_window"];

  // A successful placement moves the remembered window without requesting a reveal or emitting an
  // event.
  choose("z:0,0,0.5,1");
  EXPECT_TRUE(app_.requests().empty());
  EXPECT_TRUE(app_.events().empty());
  const auto after = mac::machine::snapshot();
  ASSERT_TRUE(after);
  // Every window in every application is scanned by id. If none matches, the loop checks nothing.
  for (const auto& a : (**after)["applications"]) {
    for (const auto& w : a["windows"]) {
      if (w["id"] == window_id) {
        EXPECT_EQ(w["x"].get<double>(), 8.0);  // the left half, spaced by the default gap
      }
    }
  }
}

// Each case builds a fresh app with a hidden main window, so a reveal in one case cannot leak into
// the next. Only a left-button click on release reveals.
TEST(TrayIcon, OnlyTheReleaseOfALeftClickReveals) {
  using Event = shell::TrayIconEvent;
  struct Case {
    Event event;
    bool reveals;
  };
  const Case cases[] = {
      {{Event::Kind::click, Event::Button::left, Event::State::up, "main"}, true},
      {{Event::Kind::click, Event::Button::left, Event::State::down, "main"}, false},
      {{Event::Kind::click, Event::Button::right, Event::State::up, "main"}, false},
      {{Event::Kind::click, Event::Button::middle, Event::State::up, "main"}, false},
      {{Event::Kind::double_click, Event::Button::left, Event::State::up, "main"}, false},
      {{Event::Kind::enter, Event::Button::left, Event::State::up, "main"}, false},
      {{Event::Kind::move, Event::Button::left, Event::State::up, "main"}, false},
      {{Event::Kind::leave, Event::Button::left, Event::State::up, "main"}, false},
  };
  for (const Case& c : cases) {
    shell::FakeApp app;
    shell::WindowConfig main;
    main.label = "main";
    main.visible = false;
    ASSERT_TRUE(app.build_window(main));
    on_tray_icon_event(app, c.event);
    EXPECT_EQ(app.window("main")->visible, c.reveals);
  }
}

}  // namespace
}  // namespace lumivane
