// Identification overlays: the card's geometry, the script each overlay is given, and the windows
// identify_displays asks the fake shell for, through the real dispatcher.
#include "src/mac/displays/identify.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/runtime/main_thread.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/commands/dispatch.hpp"
#include "src/store/store.hpp"
#include "tests/common/calls.hpp"
#include "tests/mac/displays/emulated_displays.hpp"

namespace lumivane::displays {
namespace {

using testing::display;
using testing::EmulatedDisplays;
using testing::Json;
using testing::vendor_of;

// Every overlay script starts with this theme prefix, which comes from the default settings that
// SetUp restores.
const std::string theme_part = R"(window.__LMVN_THEME__ = {"light":false,"pref":"dark"}; )";

DisplayInfo info(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  DisplayInfo d;
  d.x = x;
  d.y = y;
  d.width = width;
  d.height = height;
  return d;
}

// The card's height is 0.36 of the display's, and its width is 1.3 times that but at most the
// display's width, centred. For 1440 × 900 the card is 421.2 × 324 at ((1440 - 421.2) / 2, (900 -
// 324) / 2) = (509.4, 288). For the 600-wide display, 1.3 × 691.2 = 898.56 is cut to 600.
TEST(CardGeometry, CentresACardOfAThirdOfTheHeightNoWiderThanTheDisplay) {
  struct Case {
    DisplayInfo display;
    double x, y, w, h;
  };
  const Case cases[] = {
      {info(0, 0, 1440, 900), 509.4, 288, 421.2, 324},
      {info(-600, 0, 600, 1920), -600, 614.4, 600, 691.2},  // limited by the width
      {info(1440, -540, 2560, 1440), 2383.04, -79.2, 673.92, 518.4},
  };
  for (const auto& c : cases) {
    const CardGeometry card = card_geometry(c.display);
    EXPECT_NEAR(card.position.x, c.x, 1e-9) << c.display.x;
    EXPECT_NEAR(card.position.y, c.y, 1e-9) << c.display.x;
    EXPECT_NEAR(card.size.width, c.w, 1e-9) << c.display.x;
    EXPECT_NEAR(card.size.height, c.h, 1e-9) << c.display.x;
  }
}

// The "model" member joins brand and model with a space, or gives whichever one is present. An
// alias replaces "name", and the writer escapes its quote, backslash and U+2028 and U+2029. The
// float 26.970804 is written widened as 26.97080421447754, and NaN becomes null.
TEST(OverlayScript, IsTheThemeAndTheDataWrittenByTheJsonWriter) {
  DisplayInfo base = info(0, 0, 2560, 1440);
  base.number = 3;
  base.refresh = 60;
  base.name = "DELL U2720Q";
  base.brand = "Dell";
  base.model = "U2720Q";
  base.inches = 26.970804f;
  struct Case {
    const char* what;
    void (*change)(DisplayInfo&);
    std::string data;
  };
  const Case cases[] = {
      {"both names", [](DisplayInfo&) {},
       R"({"connector":"","inches":26.97080421447754,"kind":"identify","model":"Dell U2720Q",)"
       R"("name":"DELL U2720Q","number":3,"primary":false,"refresh":60,"resolution":"2560×1440"})"},
      {"an alias that would end a script or a string",
       [](DisplayInfo& d) { d.alias = "a\"b\\c\u2028d\u2029</script><script>x"; },
       R"({"connector":"","inches":26.97080421447754,"kind":"identify","model":"Dell U2720Q",)"
       R"("name":"a\"b\\c\u2028d\u2029</script><script>x","number":3,"primary":false,)"
       R"("refresh":60,"resolution":"2560×1440"})"},
      {"brand alone", [](DisplayInfo& d) { d.model.clear(); },
       R"({"connector":"","inches":26.97080421447754,"kind":"identify","model":"Dell",)"
       R"("name":"DELL U2720Q","number":3,"primary":false,"refresh":60,"resolution":"2560×1440"})"},
      {"model alone",
       [](DisplayInfo& d) {
         d.brand.clear();
         d.primary = true;
         d.connector = "Intégré";
       },
       R"({"connector":"Intégré","inches":26.97080421447754,"kind":"identify","model":"U2720Q",)"
       R"("name":"DELL U2720Q","number":3,"primary":true,"refresh":60,"resolution":"2560×1440"})"},
      {"no names, no rate, no size",
       [](DisplayInfo& d) {
         d.brand.clear();
         d.model.clear();
         d.refresh = 0;
         d.inches = std::numeric_limits<float>::quiet_NaN();
       },
       R"({"connector":"","inches":null,"kind":"identify","model":"","name":"DELL U2720Q",)"
       R"("number":3,"primary":false,"refresh":0,"resolution":"2560×1440"})"},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy, so changes do not pile up across cases.
    DisplayInfo d = base;
    c.change(d);
    EXPECT_EQ(overlay_script(d), theme_part + "window.__LMVN_OVERLAY__ = " + c.data + ";")
        << c.what;
  }
}

// The process's fake shell, stored as the handle the main-thread queries go through.
shell::FakeApp& fake_app() {
  // The fake shell is made once and never deleted. It is stored as the main app handle on first
  // use, so the handle stays valid for the whole test program.
  static auto* app = [] {
    auto* made = new shell::FakeApp();
    store_main_app_handle(*made);
    return made;
  }();
  return *app;
}

// Parses the digits after the prefix, giving 0 when none parse.
std::uint32_t label_number(std::string_view label) {
  std::uint32_t n = 0;
  label.remove_prefix(overlay_label_prefix.size());
  std::from_chars(label.data(), label.data() + label.size(), n);
  return n;
}

class IdentifyDisplays : public EmulatedDisplays {
 protected:
  // SetUp resets the Mac and the settings, allows window builds again and clears the records, so
  // requests() shows only this test's calls.
  void SetUp() override {
    EmulatedDisplays::SetUp();
    update_settings([](Settings& settings) { settings = Settings(); });
    // Overlays left by an earlier test go now; their closing threads then find nothing.
    for (const auto& label : app().window_labels()) app().destroy_window(label);
    app().refuse_window_builds(false);
    app().clear_records();
  }

  static shell::FakeApp& app() { return fake_app(); }

  // The call's answer: "ok <json>" or "err <text>", the loop served meanwhile.
  static std::string identify(nlohmann::json args, std::string_view window = "main") {
    // invoke_handler starts the call. wait serves the loop until the answer arrives, so handler
    // work posted to the main thread can run.
    auto answers = std::make_shared<lumivane::testing::Answers>();
    auto call =
        lumivane::testing::make_call(app(), "identify_displays", std::move(args), answers, window);
    EXPECT_TRUE(commands::invoke_handler(call));
    EXPECT_TRUE(answers->wait(&app()));
    app().serve_pending();  // the moves and resizes posted before the answer
    return (answers->ok ? "ok " : "err ") + answers->text;
  }

  static std::vector<std::string> overlays() {
    std::vector<std::string> labels;
    for (auto& label : app().window_labels()) {
      if (label.starts_with(overlay_label_prefix)) labels.push_back(label);
    }
    // Labels sort by their number, not as text, so "ident-10" follows "ident-9".
    std::ranges::sort(labels, {}, label_number);
    return labels;
  }

  // Assumes the overlay prefix is "ident-", as the label checks below rely on.
  static std::string label(std::uint32_t n) { return "ident-" + std::to_string(n); }

  // Three displays: the list puts the primary first, then by x.
  static void three_displays() {
    // The list order is Centre (at the origin, primary), then Gauche (x -600), then Droite (x
    // 1440).
    set_displays(Json::array({display(7, 1440, 0, 1920, 1080, {{"name", "Droite"}}),
                              display(8, 0, 0, 1440, 900, {{"name", "Centre"}}),
                              display(9, -600, 0, 600, 1920, {{"name", "Gauche"}})}));
  }
};

TEST_F(IdentifyDisplays, OpensOneCardWindowPerDisplayInListOrder) {
  three_displays();
  // A null id asks for every display; the answer is null.
  EXPECT_EQ(identify({{"id", nullptr}}), "ok null");

  const auto labels = overlays();
  ASSERT_EQ(labels.size(), 3u);
  const std::uint32_t first = label_number(labels[0]);
  std::vector<std::string> want_requests;
  const char* names_in_order[] = {"Centre", "Gauche", "Droite"};
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Labels are consecutive. Each window is built, moved and resized in turn before the next one.
    EXPECT_EQ(labels[i], label(first + i));
    for (const char* verb : {"build ", "move ", "resize "}) {
      want_requests.push_back(verb + labels[i]);
    }
    const auto window = app().window(labels[i]);
    ASSERT_TRUE(window);
    EXPECT_NE(window->config.init_scripts.at(0).find(std::string("\"name\":\"") +
                                                     names_in_order[i] + "\""),
              std::string::npos)
        << window->config.init_scripts[0];
  }
  EXPECT_EQ(app().requests(), want_requests);

  // The narrow display on the left: the card as wide as the display.
  const auto left = app().window(labels[1]);
  const shell::WindowConfig& config = left->config;
  EXPECT_EQ(config.page, "index.html");
  EXPECT_EQ(config.title, "Lumivane");
  EXPECT_NEAR(config.size.width, 600, 1e-9);
  EXPECT_NEAR(config.size.height, 691.2, 1e-9);
  ASSERT_TRUE(config.position);
  EXPECT_NEAR(config.position->x, -600, 1e-9);
  EXPECT_NEAR(config.position->y, 614.4, 1e-9);
  // After the move and resize, the window's actual place and size equal its configuration.
  EXPECT_EQ(left->position.x, config.position->x);
  EXPECT_EQ(left->size.height, config.size.height);
  EXPECT_FALSE(config.resizable);
  EXPECT_FALSE(config.decorations);
  EXPECT_TRUE(config.always_on_top);
  EXPECT_TRUE(config.all_workspaces);
  EXPECT_FALSE(config.shadow);
  EXPECT_FALSE(config.focus);
  EXPECT_TRUE(config.visible);
  EXPECT_FALSE(left->focused);
  EXPECT_EQ(config.init_scripts.size(), 1u);
}

// The alias on the external display replaces its name in the card and goes through the writer's
// escaping.
TEST_F(IdentifyDisplays, GivesTheSeededMacsCardsTheirDataByteForByte) {
  update_settings([](Settings& settings) {
    settings.displays.aliases["10ac-a179-4248314c"] = "Bureau \"droit\" \u2028</script>";
  });
  EXPECT_EQ(identify(Json::object()), "ok null");
  const auto labels = overlays();
  ASSERT_EQ(labels.size(), 2u);
  const std::string scripts[] = {
      theme_part + R"(window.__LMVN_OVERLAY__ = {"connector":"Intégré","inches":13.28336238861084,)"
                   R"("kind":"identify","model":"Apple Écran Retina intégré",)"
                   R"("name":"Écran Retina intégré","number":1,"primary":true,"refresh":60,)"
                   R"("resolution":"1440×900"};)",
      theme_part +
          R"(window.__LMVN_OVERLAY__ = {"connector":"","inches":26.97080421447754,)"
          R"("kind":"identify","model":"Dell U2720Q","name":"Bureau \"droit\" \u2028</script>",)"
          R"("number":2,"primary":false,"refresh":60,"resolution":"2560×1440"};)",
  };
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(app().window(labels[i])->config.init_scripts, std::vector<std::string>{scripts[i]});
  }
}

// The first call's three windows are destroyed, in no fixed order, before any build. That makes 3
// destroys plus 3 × 3 window requests, 12 in all, and numbering continues from the last earlier
// label.
TEST_F(IdentifyDisplays, ASecondCallDestroysTheFirstCardsBeforeOpeningItsOwn) {
  three_displays();
  ASSERT_EQ(identify(Json::object()), "ok null");
  const auto earlier = overlays();
  app().clear_records();
  ASSERT_EQ(identify(Json::object()), "ok null");

  const auto labels = overlays();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(label_number(labels[0]), label_number(earlier[2]) + 1) << "labels are never reused";
  const auto requests = app().requests();
  ASSERT_EQ(requests.size(), 12u);
  std::vector<std::string> destroyed(requests.begin(), requests.begin() + 3);
  std::ranges::sort(destroyed);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"destroy " + earlier[0], "destroy " + earlier[1],
                                                 "destroy " + earlier[2]}));
  EXPECT_EQ(requests[3], "build " + labels[0]);
}

// Only display 9's card opens, at x -600. A refused build still uses up its label, and no move or
// resize is asked for that label.
TEST_F(IdentifyDisplays, OpensOnlyTheChosenDisplayAndSkipsARefusedWindow) {
  three_displays();
  // Display 9 has no serial: its id carries its display number.
  EXPECT_EQ(identify({{"id", "0-0-u9"}}), "ok null");
  auto labels = overlays();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_NEAR(app().window(labels[0])->config.position->x, -600, 1e-9);

  // The next call takes the next three labels; the middle one is refused.
  const std::uint32_t next = label_number(labels[0]) + 1;
  app().refuse_window_build(label(next + 1));
  EXPECT_EQ(identify(Json::object()), "ok null");
  EXPECT_EQ(overlays(), (std::vector<std::string>{label(next), label(next + 2)}));
  for (const auto& request : app().requests()) {
    EXPECT_EQ(request.find(label(next + 1)), std::string::npos) << request;
  }
}

// Each case opens the two seeded cards first. A call that then finds nothing to show still
// destroys them and answers the error: an unplugged id, an id in another case (ids are compared
// with their case), or every build refused. No displays at all gives the same error.
TEST_F(IdentifyDisplays, AnswersNothingToIdentifyAfterDestroyingTheOldCards) {
  struct Case {
    const char* what;
    Json args;
    bool refuse_builds;
  };
  const Case cases[] = {
      {"an unplugged display", {{"id", "610-a050-u7"}}, false},
      {"an id that differs in case", {{"id", "10AC-A179-4248314C"}}, false},
      {"every window refused", Json::object(), true},
  };
  for (const auto& c : cases) {
    app().refuse_window_builds(false);
    ASSERT_EQ(identify(Json::object()), "ok null") << c.what;
    ASSERT_EQ(overlays().size(), 2u) << c.what;
    app().refuse_window_builds(c.refuse_builds);
    EXPECT_EQ(identify(c.args), "err Aucun écran à identifier") << c.what;
    EXPECT_TRUE(overlays().empty()) << c.what;
  }
  app().refuse_window_builds(false);
  set_displays(Json::array());
  EXPECT_EQ(identify(Json::object()), "err Aucun écran à identifier");
}

// A non-text id is refused when the arguments are read, before any window request.
TEST_F(IdentifyDisplays, RefusesAnIdThatIsNotText) {
  EXPECT_EQ(identify({{"id", 7}}),
            "err invalid args `id` for command `identify_displays`: invalid type: integer `7`, "
            "expected a string");
  EXPECT_TRUE(app().requests().empty());
}

TEST_F(IdentifyDisplays, ClosesEveryCardByItselfAfterThreeSecondsAndAFifth) {
  three_displays();
  ASSERT_EQ(identify(Json::object()), "ok null");
  ASSERT_EQ(overlays().size(), 3u);
  const auto labels = overlays();
  app().clear_records();
  // serve_until runs the loop until the timers have closed every overlay. The destroys come in
  // label order.
  app().serve_until([] { return overlays().empty(); });
  std::vector<std::string> want;
  for (const auto& l : labels) want.push_back("destroy " + l);
  EXPECT_EQ(app().requests(), want) << "in order, by label";
}

TEST_F(IdentifyDisplays, CloseIgnoresWindowsAlreadyGone) {
  three_displays();
  ASSERT_EQ(identify(Json::object()), "ok null");
  const auto labels = overlays();
  app().destroy_window(labels[1]);
  app().clear_records();
  // With zero delay, the requests are checked right after the call without serving the loop. The
  // window destroyed beforehand gets no destroy request.
  close_identify_later(app(), labels, std::chrono::nanoseconds(0));
  EXPECT_EQ(app().requests(),
            (std::vector<std::string>{"destroy " + labels[0], "destroy " + labels[2]}));
  EXPECT_TRUE(overlays().empty());
}

}  // namespace
}  // namespace lumivane::displays
