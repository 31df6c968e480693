// The update check against a loopback service: the request it sends, the statuses, the
// manifests and bad bodies, and what each leaves in the pending update.
#include "src/update/update_check.hpp"

#include <gtest/gtest.h>

#include "src/update/manifest.hpp"
#include "tests/update/service.hpp"

namespace lumivane::update {
namespace {

using testing::json_answer;
using testing::service;
using testing::update_path;

const std::string darwin_target = R"({"darwin-x86_64":{"url":"https://dl/mac","signature":"s1"}})";

std::string page() { return service().stub.base() + "/telechargement/lumivane?platform=macos"; }

// A pending update no check of these tests answers, to see whether a failure left it alone.
const PendingUpdate marker{{"1.3.1", "0.0.0-marker", "", std::nullopt, "p"}, "mu", "ms"};

void set_slot(std::optional<PendingUpdate> value) { *pending_update_slot().lock() = value; }

std::optional<PendingUpdate> slot() { return *pending_update_slot().lock(); }

CheckOutcome check_with(testing::StubAnswer answer) {
  service().stub.clear();
  service().stub.answer(update_path, std::move(answer));
  return check_update_now();
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override { set_slot(marker); }
  void TearDown() override { set_slot(std::nullopt); }
};

TEST_F(UpdateCheck, SendsOnePlainGet) {
  ASSERT_TRUE(check_with({.status = 204}));
  const auto requests = service().stub.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, update_path);
  ASSERT_TRUE(request.header("User-Agent"));
  EXPECT_EQ(*request.header("User-Agent"), "Lumivane/1.3.1 (Windows)");
  ASSERT_TRUE(request.header("Accept"));
  EXPECT_EQ(*request.header("Accept"), "*/*");
  EXPECT_FALSE(request.header("Accept-Encoding"));
  EXPECT_FALSE(request.header("Content-Length"));
  EXPECT_FALSE(request.header("Content-Type"));
  EXPECT_EQ(request.body, "");
}

TEST_F(UpdateCheck, Statuses) {
  const std::string manifest = R"({"version":"9.9.9","platforms":)" + darwin_target + "}";
  struct Case {
    int status;
    std::string body;
    std::string answer;  // the command's answer: the record, null, or the failure text
  };
  const std::string found = R"({"current":"1.3.1","version":"9.9.9","notes":"","date":null,)"
                            R"("pageUrl":")" +
                            page() + R"("})";
  const Case cases[] = {
      {200, manifest, found},
      {201, manifest, found},
      {300, manifest, found},  // a redirect without a Location is not followed: an answer
      {204, "", "null"},
      {404, manifest, "Le serveur a répondu 404"},
      {500, "{\"version\":\"x\"}", "Le serveur a répondu 500"},
      {503, "", "Le serveur a répondu 503"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    set_slot(marker);
    const auto outcome = check_with(json_answer(c.status, c.body));
    const std::string answer = !outcome ? outcome.error() : json::to_text(*outcome);
    EXPECT_EQ(answer, c.answer);
    const auto pending = pending_update();
    if (c.status == 204) {
      EXPECT_FALSE(pending);
    } else if (c.status >= 400) {
      EXPECT_EQ(pending, marker.info);
    } else {
      EXPECT_EQ(json::to_text(pending), found);
      EXPECT_EQ(slot()->url, "https://dl/mac");
      EXPECT_EQ(slot()->signature, "s1");
    }
  }
}

TEST_F(UpdateCheck, Manifests) {
  struct Case {
    const char* what;
    std::string body;
    std::string answer;  // the record's JSON, or the start of the failure text
    std::string url;     // the download kept with it
    std::string named;   // a failure names this
  };
  const std::string p = page();
  const Case cases[] = {
      {"version and this Mac's target", R"({"version":"9.9.9","platforms":)" + darwin_target + "}",
       R"({"current":"1.3.1","version":"9.9.9","notes":"","date":null,"pageUrl":")" + p + "\"}",
       "https://dl/mac", ""},
      {"the running version is still an update",
       R"({"version":"1.3.1","platforms":)" + darwin_target + "}",
       R"({"current":"1.3.1","version":"1.3.1","notes":"","date":null,"pageUrl":")" + p + "\"}",
       "https://dl/mac", ""},
      {"only other platforms: the first in the document",
       R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"w","signature":"sw"},)"
       R"("linux-x86_64":{"url":"l","signature":"sl"}}})",
       R"({"current":"1.3.1","version":"2.0.0","notes":"","date":null,"pageUrl":")" + p + "\"}",
       "w", ""},
      {"notes null, a date",
       R"({"version":"2","notes":null,"pub_date":"2026-03-01",)"
       R"("platforms":)" +
           darwin_target + "}",
       R"({"current":"1.3.1","version":"2","notes":"","date":"2026-03-01","pageUrl":")" + p + "\"}",
       "https://dl/mac", ""},
      {"notes, date null",
       R"({"pub_date":null,"notes":"Plus \u00e9l\u00e9gant\n",)"
       R"("version":"2","platforms":)" +
           darwin_target + "}",
       R"({"current":"1.3.1","version":"2","notes":"Plus élégant\n","date":null,"pageUrl":")" + p +
           "\"}",
       "https://dl/mac", ""},
      {"extra keys everywhere",
       R"({"extra":{"deep":[1,{"x":null}]},"version":"3","platforms":{"darwin-x86_64":)"
       R"({"url":"u","size":5,"signature":"s"}},"more":true})",
       R"({"current":"1.3.1","version":"3","notes":"","date":null,"pageUrl":")" + p + "\"}", "u",
       ""},
      {"a target twice keeps the later",
       R"({"version":"4","platforms":{"darwin-x86_64":{"url":"u1","signature":"s1"},)"
       R"("darwin-x86_64":{"url":"u2","signature":"s2"}}})",
       R"({"current":"1.3.1","version":"4","notes":"","date":null,"pageUrl":")" + p + "\"}", "u2",
       ""},
      {"no target", R"({"version":"5","platforms":{}})", "Mise à jour annoncée sans fichier", "",
       ""},
      {"version twice", R"({"version":"1","version":"2","platforms":{}})",
       "Failed to read JSON: ", "", "duplicate field `version`"},
      {"version a number", R"({"version":9,"platforms":{}})", "Failed to read JSON: ", "",
       "invalid type: integer `9`, expected a string"},
      {"trailing text", R"({"version":"1","platforms":{}} x)", "Failed to read JSON: ", "", ""},
      {"no version", R"({"platforms":{}})", "Failed to read JSON: ", "", "missing field `version`"},
      {"no platforms", R"({"version":"1"})", "Failed to read JSON: ", "",
       "missing field `platforms`"},
      {"a target without signature", R"({"version":"1","platforms":{"a":{"url":"u"}}})",
       "Failed to read JSON: ", "", "missing field `signature`"},
      {"platforms a list", R"({"version":"1","platforms":[]})", "Failed to read JSON: ", "",
       "expected a map"},
      {"notes a number", R"({"version":"1","notes":1,"platforms":{}})", "Failed to read JSON: ", "",
       "expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_slot(marker);
    const auto outcome = check_with(json_answer(200, c.body));
    if (c.url.empty()) {
      ASSERT_FALSE(outcome);
      EXPECT_TRUE(outcome.error().starts_with(c.answer)) << outcome.error();
      EXPECT_NE(outcome.error().find(c.named), std::string::npos) << outcome.error();
      if (c.answer.starts_with("Failed")) {
        EXPECT_NE(outcome.error().find(" at line 1 column "), std::string::npos);
      }
      EXPECT_EQ(slot()->info, marker.info);
    } else {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(json::to_text(*outcome), c.answer);
      EXPECT_EQ(json::to_text(pending_update()), c.answer);
      EXPECT_EQ(slot()->url, c.url);
    }
  }
}

TEST_F(UpdateCheck, BadBodiesAnswerATextAndLeaveTheSlot) {
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"not JSON", "<html>Bonjour</html>"},
      {"empty", ""},
      {"10 MB", R"({"padding":")" + std::string(10 << 20, 'a') + R"(","version":7})"},
      {"invalid UTF-8", "{\"version\":\"\xff\xfe\",\"platforms\":{}}"},
      {"129 levels under an unknown key", R"({"x":)" + deep + "}"},
      {"129 levels as a target", R"({"version":"1","platforms":{"darwin-x86_64":)" + deep + "}}"},
      {"a byte-order mark", "\xef\xbb\xbf{\"version\":\"1\",\"platforms\":" + darwin_target + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_slot(marker);
    const auto outcome = check_with(json_answer(200, c.body));
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("Failed to read JSON: ")) << outcome.error();
    EXPECT_LT(outcome.error().size(), 300u);
    EXPECT_EQ(slot()->info, marker.info);
  }
}

TEST_F(UpdateCheck, ABodyThatStopsAfterItsHeadersAnswersItsOwnTimeOut) {
  const auto outcome = check_with(
      {.status = 200, .body = R"({"version":"1","platforms":{}})", .silent_after_headers = true});
  ASSERT_FALSE(outcome);
  EXPECT_FALSE(outcome.error().starts_with("Connexion impossible")) << outcome.error();
  EXPECT_FALSE(outcome.error().starts_with("Failed to read JSON")) << outcome.error();
  EXPECT_NE(outcome.error().find("too slow"), std::string::npos) << outcome.error();
  EXPECT_EQ(slot()->info, marker.info);
}

TEST(DownloadPage, IsTheServiceBaseAndTheFixedPath) { EXPECT_EQ(download_page_url(), page()); }

}  // namespace
}  // namespace lumivane::update
