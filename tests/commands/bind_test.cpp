// Typed bodies: arguments decoded in parameter order, the first refusal answered before the body
// runs, the call's context handed over, each kind of result turned into its answer.
#include "src/commands/bind.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/shell/fake/fake_app.hpp"

namespace lumivane::commands {
namespace {

using nlohmann::json;

int runs = 0;
std::string seen;

Outcome join(std::string text, std::uint8_t count, std::optional<std::string> suffix) {
  ++runs;
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return "\"" + out + suffix.value_or("") + "\"";
}

std::expected<void, std::string> refuse_when(bool refuse) {
  ++runs;
  if (refuse) return std::unexpected("refusé");
  return {};
}

void remember_window(const Context& call, std::string text) {
  ++runs;
  seen = std::string(call.window) + ":" + text;
}

struct Pair {
  std::string left;
  std::optional<int> right;
};
constexpr auto json_record(lumivane::json::Of<Pair>) {
  return lumivane::json::record(lumivane::json::field("left", &Pair::left),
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

class Bind : public ::testing::Test {
 protected:
  void SetUp() override {
    runs = 0;
    seen.clear();
  }
  Outcome call(Body body, std::string_view command, const json& args) {
    return body(Context{app_, command, args, "overlay"});
  }
  shell::FakeApp app_;
};

TEST_F(Bind, DecodesInParameterOrderAndStopsAtTheFirstRefusal) {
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
  for (const auto& c : cases) {
    runs = 0;
    EXPECT_EQ(call(body, "join_text", c.args), c.expected) << c.what;
    EXPECT_EQ(runs, c.expected ? 1 : 0) << c.what << ": the body runs only on decoded arguments";
  }
}

TEST_F(Bind, ResultsBecomeAnswers) {
  EXPECT_EQ(call(bind<&refuse_when, "refuse">, "refuse_when", {{"refuse", false}}), "null");
  EXPECT_EQ(call(bind<&refuse_when, "refuse">, "refuse_when", {{"refuse", true}}),
            std::unexpected("refusé"));
  EXPECT_EQ(call(bind<&remember_version>, "remember_version", json::object()), "null");
  EXPECT_EQ(call(bind<&pair_of, "left">, "pair_of", {{"left", "é\""}}),
            R"({"left":"é\"","right":null})");
  EXPECT_EQ(call(bind<&pair_unless_empty, "left">, "pair_unless", {{"left", "a"}}),
            R"({"left":"a","right":2})");
  EXPECT_EQ(call(bind<&pair_unless_empty, "left">, "pair_unless", {{"left", ""}}),
            std::unexpected("vide"));
}

TEST_F(Bind, ContextComesBeforeTheDecodedArguments) {
  EXPECT_EQ(call(bind<&remember_window, "text">, "remember_window", {{"text", "é"}}), "null");
  EXPECT_EQ(seen, "overlay:é");
  EXPECT_EQ(call(bind<&remember_version>, "remember_version", {{"ignored", 1}}), "null");
  EXPECT_EQ(seen, app_.version());
}

}  // namespace
}  // namespace lumivane::commands
