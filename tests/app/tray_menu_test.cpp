// The menu-bar menu: its entries byte for byte, zone ids, the "z:" reader and the handler.
#include "src/app/tray_menu.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "platform/mac/machine.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/mac/wm/frontmost.hpp"

namespace lumivane {
namespace {

using shell::MenuEntry;

struct Expected {
  MenuEntry::Kind kind;
  const char* label;
  const char* id;
  bool enabled;
  std::vector<Expected> children;
};

void expect_entries(const std::vector<MenuEntry>& got, const std::vector<Expected>& want,
                    const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(where + " entry " + std::to_string(i + 1));
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].label, want[i].label);
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].enabled, want[i].enabled);
    expect_entries(got[i].children, want[i].children, where + "." + std::to_string(i + 1));
  }
}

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
  shell::FakeApp app;
  expect_entries(build_tray_menu(app), want, "menu");
}

TEST(TrayMenu, ZoneIdsUseShortestPlainDecimals) {
  EXPECT_EQ(zone_menu_id(0, 0, 0.5, 1), "z:0,0,0.5,1");
  EXPECT_EQ(zone_menu_id(1.0 / 3, 0, 2.0 / 3, 1), "z:0.3333333333333333,0,0.6666666666666666,1");
  EXPECT_EQ(zone_menu_id(1e-7, 1e20, 0.25, 2), "z:0.0000001,100000000000000000000,0.25,2");
  // What the id carries reads back to the very same zone.
  const double third = 1.0 / 3;
  EXPECT_EQ(zone_from_menu_id(zone_menu_id(third, 0, third, 1).substr(2)),
            (Zone{third, 0, third, 1}));
}

TEST(TrayMenu, ReadsZoneIds) {
  struct Case {
    const char* rest;
    std::optional<Zone> zone;
  };
  const Case cases[] = {
      {"0,0,0.5,1", Zone{0, 0, 0.5, 1}},
      {"0,0,0.5,1,2", std::nullopt},        // five numbers
      {"0,x,0,0.5,1", Zone{0, 0, 0.5, 1}},  // the unreadable piece is skipped
      {" 0,0,0.5,1", std::nullopt},         // a space spoils the first piece: three remain
      {"", std::nullopt},
      {",,,", std::nullopt},  // four empty pieces
      {"0,,0,0.5,1", Zone{0, 0, 0.5, 1}},
      {"+1,-2,.5,5.", Zone{1, -2, 0.5, 5}},
      {"1e1,1E-1,2e+1,0", Zone{10, 0.1, 20, 0}},
      {"1e,1,1,1", std::nullopt},  // an exponent needs digits
      {"0x10,1,1,1", std::nullopt},
      {"1..2,1,1,1", std::nullopt},
      {"INF,-Infinity,1e999,-1e-999",
       Zone{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(), -0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(zone_from_menu_id(c.rest), c.zone);
  }
  const auto with_nan = zone_from_menu_id("nan,NaN,0,1");
  ASSERT_TRUE(with_nan);
  EXPECT_TRUE(std::isnan(with_nan->x) && std::isnan(with_nan->y));
  for (const char* refused : {"", ".", "-", "+", "1 ", "e5", "infinit", "nan(1)", "1,5"}) {
    EXPECT_EQ(read_menu_number(refused), std::nullopt) << refused;
  }
}

// The handler against the emulated Mac of this test's HOME.
class TrayMenuHandler : public ::testing::Test {
 protected:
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
    bool done = false;
    std::thread([&] {
      handle_tray_menu(app_, id);
      app_.post([&] { done = true; });
    }).detach();
    app_.serve_until([&] { return done; });
  }

  bool revealed_with_windows_page() {
    const auto requests = app_.requests();
    const auto events = app_.events();
    return requests == std::vector<std::string>{"unminimize main", "show main", "focus main"} &&
           events.size() == 1 && events[0].name == "open-view" &&
           events[0].payload == "\"windows\"";
  }

  shell::FakeApp app_;
};

TEST_F(TrayMenuHandler, FailedPlacementRevealsTheWindowPage) {
  // Without the Accessibility permission every placement fails, quietly, and opens the window
  // page instead.
  ASSERT_TRUE(mac::machine::update(
      [](mac::machine::Document& doc) { doc["permissions"]["accessibility"] = false; }));
  for (const char* id : {"z:0,0,0.5,1", "a:maximize", "a:", "z:0,x,0,0.5,1"}) {
    SCOPED_TRACE(id);
    app_.clear_records();
    choose(id);
    EXPECT_TRUE(revealed_with_windows_page());
  }
}

TEST_F(TrayMenuHandler, IdsThatDoNothing) {
  for (const char* id : {"title", "", "z", "z:", "z:0,0,0.5,1,2", "z: 0,0,0.5,1", "x:1", "opem",
                         "hide_other", "quitt"}) {
    SCOPED_TRACE(id);
    choose(id);
    EXPECT_TRUE(app_.requests().empty());
    EXPECT_TRUE(app_.events().empty());
  }
}

TEST_F(TrayMenuHandler, OpenRevealsWithoutEventAndQuitAsksTheLoop) {
  choose("open");
  EXPECT_EQ(app_.requests(),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  EXPECT_TRUE(app_.events().empty());
  choose("quit");
  EXPECT_EQ(app_.exit_status(), 0);
}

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
  wm::remember_frontmost(wm::FrontmostApp{(*other)["pid"].get<pid_t>(), "Autre"}, ::getpid());
  const auto window_id = (*other)["focused_window"];

  choose("z:0,0,0.5,1");
  EXPECT_TRUE(app_.requests().empty());
  EXPECT_TRUE(app_.events().empty());
  const auto after = mac::machine::snapshot();
  ASSERT_TRUE(after);
  for (const auto& a : (**after)["applications"]) {
    for (const auto& w : a["windows"]) {
      if (w["id"] == window_id) {
        EXPECT_EQ(w["x"].get<double>(), 8.0);  // the left half, spaced by the default gap
      }
    }
  }
}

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
