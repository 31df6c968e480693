// Argument decoding: what each type accepts and the exact texts of its refusals.
#include "src/commands/args.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/shell/fake/fake_app.hpp"
#include "src/store/zone.hpp"

namespace lumivane::commands {
namespace {

using nlohmann::json;

// command and key choose which argument is read and appear verbatim in the expected refusal text.
struct Case {
  const char* what;
  std::string_view command;
  std::string_view key;
  json args;
  std::string expected;  // the failure text; empty when the value is accepted
};

// Every Context built here names the window "main" and shares the fixture's app.
class ArgsTest : public ::testing::Test {
 public:
  Context context(std::string_view command, const json& args) {
    return Context{app_, command, args, "main"};
  }

 private:
  shell::FakeApp app_;
};

// Read is an instantiation of read_arg. Text streamed after a gtest assertion is evaluated only
// when that assertion fails, so error() is read only when no value came back. The ASSERT_FALSE
// guards the second error() the same way.
template <class Read>
void check(ArgsTest& test, const Case& c, Read read) {
  const auto result = read(test.context(c.command, c.args), c.key);
  if (c.expected.empty()) {
    EXPECT_TRUE(result.has_value()) << c.what << ": " << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.expected) << c.what;
  }
}

// Every refusal starts "invalid args `key` for command `name`: " and then gives the reason. An
// absent key, an array of arguments and a string of arguments all read as "missing required key".
// Extra keys do not affect a present one.
TEST_F(ArgsTest, RefusalTexts) {
  const Case text_cases[] = {
      {"text absent", "set_primary_display", "id", json::object(),
       "invalid args `id` for command `set_primary_display`: command set_primary_display missing "
       "required key id"},
      {"text null",
       "set_primary_display",
       "id",
       {{"id", nullptr}},
       "invalid args `id` for command `set_primary_display`: invalid type: null, expected a "
       "string"},
      {"text number",
       "set_primary_display",
       "id",
       {{"id", 7}},
       "invalid args `id` for command `set_primary_display`: invalid type: integer `7`, expected "
       "a string"},
      {"arguments an array", "set_primary_display", "id", json::array({"x"}),
       "invalid args `id` for command `set_primary_display`: command set_primary_display missing "
       "required key id"},
      {"arguments a string", "set_primary_display", "id", "id",
       "invalid args `id` for command `set_primary_display`: command set_primary_display missing "
       "required key id"},
      {"text with other keys", "set_primary_display", "id", {{"id", "a"}, {"zz", {1, 2}}}, ""},
  };
  for (const auto& c : text_cases) check(*this, c, read_arg<std::string>);

  // A string spelling "true" is not coerced to a boolean.
  const Case bool_cases[] = {
      {"bool absent", "set_autostart", "on", json::object(),
       "invalid args `on` for command `set_autostart`: command set_autostart missing required key "
       "on"},
      {"bool as a string",
       "set_autostart",
       "on",
       {{"on", "true"}},
       "invalid args `on` for command `set_autostart`: invalid type: string \"true\", expected a "
       "boolean"},
      {"bool null",
       "set_autostart",
       "on",
       {{"on", nullptr}},
       "invalid args `on` for command `set_autostart`: invalid type: null, expected a boolean"},
      {"bool", "set_autostart", "on", {{"on", false}}, ""},
  };
  for (const auto& c : bool_cases) check(*this, c, read_arg<bool>);

  // 300 and -1 fall outside 0 to 255 and are refused as an invalid value. 4.5 is refused as an
  // invalid type, before any range is checked. 255 is the upper bound and is accepted.
  const Case u8_cases[] = {
      {"u8 300",
       "send_review",
       "rating",
       {{"rating", 300}},
       "invalid args `rating` for command `send_review`: invalid value: integer `300`, expected "
       "u8"},
      {"u8 -1",
       "send_review",
       "rating",
       {{"rating", -1}},
       "invalid args `rating` for command `send_review`: invalid value: integer `-1`, expected u8"},
      {"u8 4.5",
       "send_review",
       "rating",
       {{"rating", 4.5}},
       "invalid args `rating` for command `send_review`: invalid type: floating point `4.5`, "
       "expected u8"},
      {"u8 255", "send_review", "rating", {{"rating", 255}}, ""},
  };
  for (const auto& c : u8_cases) check(*this, c, read_arg<std::uint8_t>);

  // A JSON string is refused for a float even when its text is numeric, while an integer is
  // accepted.
  const Case f32_cases[] = {
      {"f32 string",
       "set_audio_volume",
       "volume",
       {{"volume", "0.5"}},
       "invalid args `volume` for command `set_audio_volume`: invalid type: string \"0.5\", "
       "expected f32"},
      {"f32 integer", "set_audio_volume", "volume", {{"volume", 1}}, ""},
  };
  for (const auto& c : f32_cases) check(*this, c, read_arg<float>);

  // A present value of the wrong type is still refused, even though absent and null are accepted.
  const Case optional_cases[] = {
      {"optional number",
       "show_main_window",
       "view",
       {{"view", 5}},
       "invalid args `view` for command `show_main_window`: invalid type: integer `5`, expected a "
       "string"},
      {"optional bool",
       "show_main_window",
       "view",
       {{"view", true}},
       "invalid args `view` for command `show_main_window`: invalid type: boolean `true`, expected "
       "a string"},
  };
  for (const auto& c : optional_cases) check(*this, c, read_arg<std::optional<std::string>>);

  // Reading raw JSON still requires the key to be present, although a present null is accepted.
  const Case any_cases[] = {
      {"any absent",
       "set_appearance",
       "value",
       {{"key", "dark"}},
       "invalid args `value` for command `set_appearance`: command set_appearance missing "
       "required key value"},
  };
  for (const auto& c : any_cases) check(*this, c, read_arg<json>);
}

TEST_F(ArgsTest, AcceptedValues) {
  const json volume_one = {{"volume", 1}};
  // The integer 1 reads back as exactly 1.0f.
  EXPECT_EQ(read_arg<float>(context("set_audio_volume", volume_one), "volume").value(), 1.0f);
  // The double 1/3 narrowed to float must equal 1.0f / 3.0f exactly.
  const json volume_third = {{"volume", 1.0 / 3.0}};
  EXPECT_EQ(read_arg<float>(context("set_audio_volume", volume_third), "volume").value(),
            1.0f / 3.0f);

  // An absent key, a null and array arguments, which behave like an absent key, all give a success
  // holding an empty optional.
  for (const json& args : {json::object(), json{{"view", nullptr}}, json::array()}) {
    auto view = read_arg<std::optional<std::string>>(context("show_main_window", args), "view");
    ASSERT_TRUE(view.has_value()) << args.dump();
    EXPECT_FALSE(view->has_value()) << args.dump();
  }
  // An empty string counts as present, not as absent.
  const json empty_view = {{"view", ""}};
  EXPECT_EQ(
      read_arg<std::optional<std::string>>(context("show_main_window", empty_view), "view").value(),
      "");

  // Any value, null included, reaches the body unchanged.
  for (const json& value : {json(nullptr), json::array({1, "a"}), json("x"), json(2.5)}) {
    // Here "value" is the key being read, and "key" is just another argument.
    const json args = {{"key", "dark"}, {"value", value}};
    EXPECT_EQ(read_arg<json>(context("set_appearance", args), "value").value(), value);
  }

  // The zone object has no y, and the decoded zone has 0 in its second place.
  const json zone = {{"zone", {{"x", 0.5}, {"w", 0.5}, {"h", 1}}}};
  EXPECT_EQ(read_arg<Zone>(context("snap_window", zone), "zone").value(), (Zone{0.5, 0, 0.5, 1}));
  // An array of five numbers is refused with a length error instead of being truncated.
  const json long_zone = {{"zone", {1, 2, 3, 4, 5}}};
  EXPECT_EQ(read_arg<Zone>(context("snap_window", long_zone), "zone").error(),
            "invalid args `zone` for command `snap_window`: invalid length 5, expected fewer "
            "elements in array");
}

}  // namespace
}  // namespace lumivane::commands
