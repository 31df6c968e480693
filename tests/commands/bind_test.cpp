// Typed bodies: arguments decoded in parameter order, the first refusal answered before the body
// runs, the call's context handed over, each kind of result turned into its answer.
#include "src/commands/bind.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/fake/fake_app.hpp"

namespace lumivane::commands {
namespace {

using nlohmann::json;

// runs counts how many times any body executed, and seen holds what the last body observed. SetUp
// resets both.
int runs = 0;
std::string seen;

// Repeats text count times and appends suffix, then wraps the result in quotes by hand without
// escaping. For "ab", 2 and "!" it returns "abab!" quoted.
Outcome join(std::string text, std::uint8_t count, std::optional<std::string> suffix) {
  ++runs;
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return "\"" + out + suffix.value_or("") + "\"";
}

// An empty success must become the answer "null".
std::expected<void, std::string> refuse_when(bool refuse) {
  ++runs;
  if (refuse) return std::unexpected("refusé");
  return {};
}

// Context is the first parameter and is not named in bind, so only text is decoded from the
// arguments.
void remember_window(const Context& call, std::string text) {
  ++runs;
  seen = std::string(call.window) + ":" + text;
}

struct Pair {
  std::string left;
  std::optional<int> right;
};
// The record name "struct Pair" appears in refusal texts, and the field order gives the key order
// in the written answers.
constexpr auto json_record(lumivane::json::Of<Pair>) {
  return lumivane::json::record("struct Pair", lumivane::json::field("left", &Pair::left),
                                lumivane::json::field("right", &Pair::right));
}

Pair pair_of(std::string left) { return {std::move(left), std::nullopt}; }

std::expected<Pair, std::string> pair_unless_empty(std::string left) {
  if (left.empty()) return std::unexpected("vide");
  return Pair{std::move(left), 2};
}

void remember_version(shell::App& app) {
  ++runs;
  seen = app.version();
}

// Answers of every kind the writer writes.
std::vector<Pair> pairs(std::uint8_t count) { return std::vector<Pair>(count, Pair{"a", 1}); }
std::expected<std::vector<Pair>, std::string> pairs_unless_empty(std::vector<Pair> given) {
  if (given.empty()) return std::unexpected("aucune");
  return given;
}
// The array is static, so the returned span stays valid after this function returns.
std::span<const Pair> pair_span() {
  static const Pair kept[] = {{"x", std::nullopt}, {"y", 3}};
  return kept;
}
// Measures bytes, not characters: "é" takes two bytes in UTF-8 and so is not long.
bool is_long(std::string_view text) { return text.size() > 3; }
std::expected<bool, std::string> checked_flag(bool flag) { return flag; }
// Takes a float, so the integer 3 decodes and halves to 1.5.
double half(float value) { return value / 2; }
std::nullptr_t nothing() { return nullptr; }
std::optional<Pair> maybe_pair(bool given) {
  if (!given) return std::nullopt;
  return Pair{"p", std::nullopt};
}
// The text is passed through verbatim as an already-written answer.
lumivane::json::Text written_elsewhere() { return {R"({"a":[1,2]})"}; }
// Unlike Text, this is written as a JSON string with escaping.
lumivane::json::String as_string(std::string text) { return {std::move(text)}; }

// Views of the decoded text, and a hook past the keyed arguments.
std::string joined;
// Both views point into the decoded arguments. An absent or null second gives "none".
void join_views(std::string_view first, std::optional<std::string_view> second) {
  ++runs;
  joined = std::string(first) + "|" + (second ? std::string(*second) : "none");
}
// Hook is never named in bind, so bodies always get this default and a "hook" key in the arguments
// is ignored.
struct Hook {
  int value = 7;  // the program's own; a test would pass another
};
// For "abc" this gives 3 + 7 = 10.
int with_hook(std::string_view text, Hook hook = {}) {
  return static_cast<int>(text.size()) + hook.value;
}
void remember_hooked(const Context& call, Hook hook = {}) {
  ++runs;
  seen = std::string(call.command) + ":" + std::to_string(hook.value);
}

// Runs a body directly with the window "overlay", so a test can tell it apart from the
// dispatcher's default "main".
class Bind : public ::testing::Test {
 protected:
  void SetUp() override {
    runs = 0;
    seen.clear();
  }
  // The body's result is returned unchanged, so tests compare the answer text or the refusal.
  Outcome call(Body body, std::string_view command, const json& args) {
    return body(Context{app_, command, args, "overlay"});
  }
  shell::FakeApp app_;
};

TEST_F(Bind, DecodesInParameterOrderAndStopsAtTheFirstRefusal) {
  // The names are matched to join's parameters in order: text, count, then suffix.
  constexpr Body body = bind<&join, "text", "count", "suffix">;
  const struct {
    const char* what;
    json args;
    Outcome expected;
  } cases[] = {
      {"all given", {{"text", "ab"}, {"count", 2}, {"suffix", "!"}}, "\"abab!\""},
      {"optional absent", {{"text", "ab"}, {"count", 1}}, "\"ab\""},
      {"optional null", {{"text", "ab"}, {"count", 1}, {"suffix", nullptr}}, "\"ab\""},
      {"both wrong: the first parameter's text",
       {{"text", 1}, {"count", "x"}},
       std::unexpected("invalid args `text` for command `join_text`: invalid type: integer `1`, "
                       "expected a string")},
      {"second missing",
       {{"text", "ab"}},
       std::unexpected("invalid args `count` for command `join_text`: command join_text missing "
                       "required key count")},
      {"not an object", json::array({"ab", 2}),
       std::unexpected("invalid args `text` for command `join_text`: command join_text missing "
                       "required key text")},
  };
  // runs is reset per case. A body runs exactly once when the outcome holds a value, and never
  // when decoding refused.
  for (const auto& c : cases) {
    runs = 0;
    EXPECT_EQ(call(body, "join_text", c.args), c.expected) << c.what;
    EXPECT_EQ(runs, c.expected ? 1 : 0) << c.what << ": the body runs only on decoded arguments";
  }
}

// An empty expected, a void body and a returned record become "null" or the record's JSON. A
// refusal keeps its own text.
TEST_F(Bind, ResultsBecomeAnswers) {
  EXPECT_EQ(call(bind<&refuse_when, "refuse">, "refuse_when", {{"refuse", false}}), "null");
  EXPECT_EQ(call(bind<&refuse_when, "refuse">, "refuse_when", {{"refuse", true}}),
            std::unexpected("refusé"));
  EXPECT_EQ(call(bind<&remember_version>, "remember_version", json::object()), "null");
  // The quote inside the value is escaped and "é" is written as is.
  EXPECT_EQ(call(bind<&pair_of, "left">, "pair_of", {{"left", "é\""}}),
            R"({"left":"é\"","right":null})");
  EXPECT_EQ(call(bind<&pair_unless_empty, "left">, "pair_unless", {{"left", "a"}}),
            R"({"left":"a","right":2})");
  EXPECT_EQ(call(bind<&pair_unless_empty, "left">, "pair_unless", {{"left", ""}}),
            std::unexpected("vide"));
}

// A count of 0 gives "[]". When decoding a vector of Pair, a missing left reads as "" and a
// missing right as null, and the extra key "other" is ignored.
TEST_F(Bind, AnythingTheWriterWritesIsAnAnswer) {
  const json none = json::object();
  EXPECT_EQ(call(bind<&pairs, "count">, "list_pairs", {{"count", 2}}),
            R"([{"left":"a","right":1},{"left":"a","right":1}])");
  EXPECT_EQ(call(bind<&pairs, "count">, "list_pairs", {{"count", 0}}), "[]");
  EXPECT_EQ(call(bind<&pairs_unless_empty, "given">, "pairs_unless",
                 {{"given", {{{"left", "b"}}, {{"right", 4}, {"other", true}}}}}),
            R"([{"left":"b","right":null},{"left":"","right":4}])");
  EXPECT_EQ(call(bind<&pairs_unless_empty, "given">, "pairs_unless", {{"given", json::array()}}),
            std::unexpected("aucune"));
  EXPECT_EQ(call(bind<&pair_span>, "pair_span", none), R"([{"left":"x","right":null},)"
                                                       R"({"left":"y","right":3}])");
  EXPECT_EQ(call(bind<&is_long, "text">, "is_long", {{"text", "abcd"}}), "true");
  EXPECT_EQ(call(bind<&is_long, "text">, "is_long", {{"text", "é"}}), "false");
  EXPECT_EQ(call(bind<&checked_flag, "flag">, "checked_flag", {{"flag", true}}), "true");
  EXPECT_EQ(call(bind<&half, "value">, "half_value", {{"value", 3}}), "1.5");
  EXPECT_EQ(call(bind<&nothing>, "nothing_at_all", none), "null");
  EXPECT_EQ(call(bind<&maybe_pair, "given">, "maybe_pair", {{"given", false}}), "null");
  EXPECT_EQ(call(bind<&maybe_pair, "given">, "maybe_pair", {{"given", true}}),
            R"({"left":"p","right":null})");
  EXPECT_EQ(call(bind<&written_elsewhere>, "written_elsewhere", none), R"({"a":[1,2]})");
  // Quote and backslash are escaped, while « is written unescaped.
  EXPECT_EQ(call(bind<&as_string, "text">, "as_string", {{"text", "«\"\\"}}), R"("«\"\\")");
}

// Nested errors come from the record reader: a number given for left, a string where a Pair is
// expected, and an object where an array is expected.
TEST_F(Bind, ARecordArgumentIsReadByTheRecordEngine) {
  const Body body = bind<&pairs_unless_empty, "given">;
  EXPECT_EQ(call(body, "pairs_unless", {{"given", {{{"left", 5}}}}}),
            std::unexpected("invalid args `given` for command `pairs_unless`: invalid type: "
                            "integer `5`, expected a string"));
  EXPECT_EQ(call(body, "pairs_unless", {{"given", {"x"}}}),
            std::unexpected("invalid args `given` for command `pairs_unless`: invalid type: "
                            "string \"x\", expected struct Pair"));
  EXPECT_EQ(call(body, "pairs_unless", {{"given", {{"left", "a"}}}}),
            std::unexpected("invalid args `given` for command `pairs_unless`: invalid type: map, "
                            "expected a sequence"));
}

// The last call is refused before the body, so only three runs are counted.
TEST_F(Bind, ViewsSeeTheDecodedText) {
  constexpr Body body = bind<&join_views, "first", "second">;
  EXPECT_EQ(call(body, "join_views", {{"first", "é"}, {"second", "b"}}), "null");
  EXPECT_EQ(joined, "é|b");
  EXPECT_EQ(call(body, "join_views", {{"first", ""}, {"second", nullptr}}), "null");
  EXPECT_EQ(joined, "|none");
  EXPECT_EQ(call(body, "join_views", {{"first", "a"}}), "null");
  EXPECT_EQ(joined, "a|none");
  EXPECT_EQ(call(body, "join_views", {{"first", "a"}, {"second", 2}}),
            std::unexpected("invalid args `second` for command `join_views`: invalid type: "
                            "integer `2`, expected a string"));
  EXPECT_EQ(runs, 3);
}

TEST_F(Bind, AParameterPastTheKeyedOnesGetsItsDefault) {
  EXPECT_EQ(call(bind<&with_hook, "text">, "with_hook", {{"text", "abc"}, {"hook", 1}}), "10");
  EXPECT_EQ(call(bind<&remember_hooked>, "remember_hooked", json::object()), "null");
  EXPECT_EQ(seen, "remember_hooked:7");
}

// The Context parameter receives the call's window, and the app version reaches a body that takes
// only the app. Unused arguments are ignored.
TEST_F(Bind, ContextComesBeforeTheDecodedArguments) {
  EXPECT_EQ(call(bind<&remember_window, "text">, "remember_window", {{"text", "é"}}), "null");
  EXPECT_EQ(seen, "overlay:é");
  EXPECT_EQ(call(bind<&remember_version>, "remember_version", {{"ignored", 1}}), "null");
  EXPECT_EQ(seen, app_.version());
}

}  // namespace
}  // namespace lumivane::commands
