/*
 * Exercises the accessibility wrappers against the simulated machine. Elements are created for the
 * whole system or for one application, and attributes are copied into values that value_element,
 * value_point or value_size unwrap. Writes go back through set_attribute into the stored window.
 * The fixture records ax::live_objects() in SetUp and requires the same count in TearDown, so each
 * element and value a case obtains must have been released by then.
 */
#include "platform/mac/ax.hpp"

#include <gtest/gtest.h>

#include "tests/platform/mac/temp_home.hpp"

namespace lumivane::mac {
namespace {

using machine::Document;

constexpr pid_t safari_pid = 1204, text_edit_pid = 1311, calculator_pid = 1402, finder_pid = 412;

// Every case must release every element and value it obtained.
class Accessibility : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    live_before_ = ax::live_objects();
  }
  void TearDown() override {
    EXPECT_EQ(ax::live_objects(), live_before_) << "an element or value was not released";
    TempHome::TearDown();
  }

  // Copies the attribute from the application's element and unwraps it; if either step fails, the
  // EXPECTs have already reported it and the system-wide element is returned so the case can go on
  // without dereferencing an empty value.
  static ax::Element window_of(pid_t pid, const char* attribute) {
    auto copied = ax::copy_attribute(ax::create_application(pid), attribute);
    EXPECT_EQ(copied.error, ax::Error::success);
    EXPECT_TRUE(copied.value);
    auto element = copied.value ? ax::value_element(*copied.value) : std::nullopt;
    return element ? *element : ax::create_system_wide();
  }

  // Reads a fresh copy of the state and dereferences both lookups unchecked, so the pid and window
  // id must exist.
  static Document window_state(pid_t pid, std::int64_t id) {
    Document doc = state();
    return *machine::find_window(*machine::find_application(doc, pid), id);
  }

  std::int64_t live_before_ = 0;
};

TEST_F(Accessibility, FindsTheFocusedApplicationsWindowAndItsFrame) {
  // The chain runs from the system-wide element to the focused application, then to its focused
  // window, then to that window's position and size; each value_element call turns a copied value
  // back into an element.
  auto app = ax::copy_attribute(ax::create_system_wide(), "AXFocusedApplication");
  ASSERT_EQ(app.error, ax::Error::success);
  auto app_element = ax::value_element(*app.value);
  ASSERT_TRUE(app_element);
  EXPECT_EQ(app_element->pid(), safari_pid);

  auto window = ax::copy_attribute(*app_element, "AXFocusedWindow");
  ASSERT_EQ(window.error, ax::Error::success);
  auto element = ax::value_element(*window.value);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->window_id(), 2101);

  auto position = ax::copy_attribute(*element, "AXPosition");
  auto size = ax::copy_attribute(*element, "AXSize");
  EXPECT_EQ(ax::value_point(*position.value), (ax::Point{180, 60}));
  EXPECT_EQ(ax::value_size(*size.value), (ax::Size{1100, 760}));
  EXPECT_FALSE(ax::value_size(*position.value));  // extraction checks the type
}

TEST_F(Accessibility, AnswersNoValueWhereAMacDoes) {
  // A main window but no focused one.
  EXPECT_EQ(ax::copy_attribute(ax::create_application(text_edit_pid), "AXFocusedWindow").error,
            ax::Error::no_value);
  // Pid 1311 has no focused window, yet its main window 3101 is reachable, so main and focused are
  // separate answers.
  EXPECT_EQ(window_of(text_edit_pid, "AXMainWindow").window_id(), 3101);

  // No application in front; a process that does not run; an unsupported attribute.
  change([](Document& doc) { doc["frontmost_pid"] = nullptr; });
  EXPECT_EQ(ax::copy_attribute(ax::create_system_wide(), "AXFocusedApplication").error,
            ax::Error::no_value);
  // A pid with no running process reads as cannot_complete rather than no_value.
  EXPECT_EQ(ax::copy_attribute(ax::create_application(99999), "AXFocusedWindow").error,
            ax::Error::cannot_complete);
  EXPECT_EQ(ax::copy_attribute(ax::create_system_wide(), "AXPosition").error,
            ax::Error::attribute_unsupported);

  // A window closed meanwhile is an invalid element; a minimised one is neither main nor focused.
  ax::Element finder = window_of(finder_pid, "AXFocusedWindow");
  // Minimising pid 412's focused window leaves the application with no main window to report.
  ASSERT_EQ(ax::set_attribute(finder, "AXMinimized", ax::create_boolean(true)), ax::Error::success);
  EXPECT_EQ(ax::copy_attribute(ax::create_application(finder_pid), "AXMainWindow").error,
            ax::Error::no_value);
  // The element obtained earlier still names window 4121, but once the application's window list
  // is emptied, both reads and writes through it give invalid_element.
  change([](Document& doc) {
    (*machine::find_application(doc, finder_pid))["windows"] = Document::array();
  });
  EXPECT_EQ(ax::copy_attribute(finder, "AXPosition").error, ax::Error::invalid_element);
  EXPECT_EQ(ax::set_attribute(finder, "AXPosition", ax::create_point({0, 0})),
            ax::Error::invalid_element);
}

TEST_F(Accessibility, WritesMoveResizeAndMinimiseWithinTheWindowsLimits) {
  ax::Element safari = window_of(safari_pid, "AXFocusedWindow");
  EXPECT_EQ(ax::set_attribute(safari, "AXPosition", ax::create_point({8, 33})), ax::Error::success);
  EXPECT_EQ(ax::set_attribute(safari, "AXSize", ax::create_size({708, 859})), ax::Error::success);
  Document w = window_state(safari_pid, 2101);
  EXPECT_EQ(w["x"], 8);
  EXPECT_EQ(w["h"], 859);

  // A minimum size raises the write; a fixed-size window refuses it; a listed refusal refuses.
  ax::Element finder = window_of(finder_pid, "AXFocusedWindow");
  // A width of 100 is below this window's minimum, so the stored width is raised to 320 and the
  // write still reports success.
  EXPECT_EQ(ax::set_attribute(finder, "AXSize", ax::create_size({100, 50})), ax::Error::success);
  EXPECT_EQ(window_state(finder_pid, 4121)["w"], 320);
  ax::Element calculator = window_of(calculator_pid, "AXFocusedWindow");
  // This window's size is fixed, so writing the size is unsupported, while writing its position
  // still succeeds.
  EXPECT_EQ(ax::set_attribute(calculator, "AXSize", ax::create_size({500, 500})),
            ax::Error::attribute_unsupported);
  EXPECT_EQ(ax::set_attribute(calculator, "AXPosition", ax::create_point({10, 40})),
            ax::Error::success);
  // Adding AXPosition to the window's refuse list makes later position writes fail with
  // cannot_complete.
  change([](Document& doc) {
    machine::find_window(*machine::find_application(doc, safari_pid), 2101)
        ->at("refuse")
        .push_back("AXPosition");
  });
  EXPECT_EQ(ax::set_attribute(safari, "AXPosition", ax::create_point({0, 0})),
            ax::Error::cannot_complete);

  // A value of the wrong type is an illegal argument and changes nothing.
  EXPECT_EQ(ax::set_attribute(safari, "AXSize", ax::create_point({1, 1})),
            ax::Error::illegal_argument);
  // The width stays at the 708 from the earlier successful write, which shows the mistyped write
  // was dropped entirely.
  EXPECT_EQ(window_state(safari_pid, 2101)["w"], 708);

  EXPECT_EQ(ax::set_attribute(safari, "AXMinimized", ax::create_boolean(true)), ax::Error::success);
  EXPECT_TRUE(window_state(safari_pid, 2101)["minimized"].get<bool>());
}

TEST_F(Accessibility, TrustGatesEveryCallAndThePromptShowsOnlyWhenUntrusted) {
  const std::map<std::string, bool, std::less<>> prompt = {
      {std::string(ax::trusted_check_option_prompt), true}};
  // While the process is trusted, the prompt option shows nothing, and the prompt counter stays at
  // 0.
  EXPECT_TRUE(ax::is_process_trusted_with_options(prompt));
  EXPECT_EQ(state()["permissions"]["accessibility_prompts"], 0);

  change([](Document& doc) { doc["permissions"]["accessibility"] = false; });
  // Once untrusted, the plain check never prompts; only the check with the prompt option adds one
  // to accessibility_prompts.
  EXPECT_FALSE(ax::is_process_trusted());
  EXPECT_EQ(state()["permissions"]["accessibility_prompts"], 0);
  EXPECT_FALSE(ax::is_process_trusted_with_options(prompt));
  EXPECT_EQ(state()["permissions"]["accessibility_prompts"], 1);
  // While untrusted, even a read through the system-wide element fails with api_disabled.
  EXPECT_EQ(ax::copy_attribute(ax::create_system_wide(), "AXFocusedApplication").error,
            ax::Error::api_disabled);
}

TEST_F(Accessibility, InjectedFaultsShapeTheAnswer) {
  ax::Element safari = window_of(safari_pid, "AXFocusedWindow");
  ASSERT_TRUE(machine::add_fault({{"call", "ax.copy_attribute"},
                                  {"match", {{"attribute", "AXPosition"}}},
                                  {"kind", "error_with_value"},
                                  {"code", -25212},
                                  {"times", 1}}));
  // error_with_value returns an error together with the window's real position, so a caller has to
  // look at error before using the value.
  auto with_value = ax::copy_attribute(safari, "AXPosition");
  EXPECT_EQ(with_value.error, ax::Error::no_value);
  ASSERT_TRUE(with_value.value);
  EXPECT_EQ(ax::value_point(*with_value.value), (ax::Point{180, 60}));

  ASSERT_TRUE(machine::add_fault({{"call", "ax.copy_attribute"},
                                  {"match", {{"attribute", "AXSize"}}},
                                  {"kind", "wrong_type"},
                                  {"value", {{"type", "point"}, {"x", 1}, {"y", 2}}},
                                  {"times", 1}}));
  // wrong_type swaps the size for the fault's point {1, 2} while reporting success, and value_size
  // then refuses that value.
  auto wrong = ax::copy_attribute(safari, "AXSize");
  EXPECT_EQ(wrong.error, ax::Error::success);
  EXPECT_FALSE(ax::value_size(*wrong.value));

  ASSERT_TRUE(
      machine::add_fault({{"call", "ax.set_attribute"}, {"kind", "refuse_write"}, {"times", 1}}));
  // refuse_write fails the next write with cannot_complete and leaves x at its seeded 180.
  EXPECT_EQ(ax::set_attribute(safari, "AXPosition", ax::create_point({0, 0})),
            ax::Error::cannot_complete);
  EXPECT_EQ(window_state(safari_pid, 2101)["x"], 180);
}

}  // namespace
}  // namespace lumivane::mac
