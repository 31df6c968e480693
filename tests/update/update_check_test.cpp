// The update check against a loopback service: the request it sends, the statuses, the
// manifests and bad bodies, and what each leaves in the pending update.
#include "src/update/update_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "src/update/manifest.hpp"
#include "tests/update/service.hpp"

namespace lumivane::update {
namespace {

using testing::json_answer;
using testing::service;
using testing::update_path;

// A platforms map holding only this Mac's target, whose url and signature the slot should keep.
const std::string darwin_target = R"({"darwin-x86_64":{"url":"https://dl/mac","signature":"s1"}})";

// The page pageUrl should name: the service base plus a fixed path and query; the last test checks
// download_page_url against it.
std::string page() { return service().stub.base() + "/telechargement/lumivane?platform=macos"; }

// A pending update no check of these tests answers, to see whether a failure left it alone.
const PendingUpdate marker{{"1.3.1", "0.0.0-marker", "", std::nullopt, "p"}, "mu", "ms"};

// The slot is reached through lock(), so each read and write here holds the lock for one
// statement.
void set_slot(std::optional<PendingUpdate> value) { *pending_update_slot().lock() = value; }

std::optional<PendingUpdate> slot() { return *pending_update_slot().lock(); }

// Resets the stub, makes update_path give the answer, then runs one check and returns its outcome.
CheckOutcome check_with(testing::StubAnswer answer) {
  service().stub.clear();
  service().stub.answer(update_path, std::move(answer));
  return check_update_now();
}

// Each test starts with marker in the slot, so a failed check can be seen to leave it, and ends
// with the slot empty so no later test inherits it.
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
  // The User-Agent names the running version and a platform.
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
  // The record holds the current and new versions, notes as "" when absent, date null when absent,
  // and the page; url and signature stay in the slot and are not in this record.
  const std::string found = R"({"current":"1.3.1","version":"9.9.9","notes":"","date":null,)"
                            R"("pageUrl":")" +
                            page() + R"("})";
  // Any status below 400 other than 204 is read as a manifest, even a 300 with no Location; 204
  // means no update and empties the slot; 400 or more fails with the status text without reading
  // the body.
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
    // A 204 outcome holds no record and prints as "null".
    const std::string answer = !outcome ? outcome.error() : json::to_text(*outcome);
    EXPECT_EQ(answer, c.answer);
    const auto pending = pending_update();
    if (c.status == 204) {
      EXPECT_FALSE(pending);
    } else if (c.status >= 400) {
      // pending_update gives the info part of the slot; matching marker.info shows a failed status
      // left the slot alone.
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
  // The manifest's version is reported even when it equals the running one; without this Mac's
  // target the first platform in document order is kept; a repeated target keeps the later;
  // unknown keys at any depth are skipped; null notes become ""; pub_date becomes date.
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
    // An empty expected url marks a row that must fail.
    if (c.url.empty()) {
      ASSERT_FALSE(outcome);
      EXPECT_TRUE(outcome.error().starts_with(c.answer)) << outcome.error();
      EXPECT_NE(outcome.error().find(c.named), std::string::npos) << outcome.error();
      // Only JSON read failures carry a position; the "no target" text has none.
      if (c.answer.starts_with("Failed")) {
        EXPECT_NE(outcome.error().find(" at line 1 column "), std::string::npos);
      }
      // After every failing row the slot still holds the marker, so a rejected manifest never
      // replaces the pending update.
      EXPECT_EQ(slot()->info, marker.info);
    } else {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(json::to_text(*outcome), c.answer);
      // pending_update gives the same record the check returned.
      EXPECT_EQ(json::to_text(pending_update()), c.answer);
      EXPECT_EQ(slot()->url, c.url);
    }
  }
}

TEST_F(UpdateCheck, BadBodiesAnswerATextAndLeaveTheSlot) {
  // 129 levels of nested arrays fail whether they sit under a key the manifest ignores or inside a
  // target.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"not JSON", "<html>Bonjour</html>"},
      {"empty", ""},
      {"3 MB", R"({"padding":")" + std::string(3 << 20, 'a') + R"(","version":7})"},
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
    // The failure text stays under 300 bytes even for the 3 MB body, so it does not echo the body.
    EXPECT_LT(outcome.error().size(), 300u);
    EXPECT_EQ(slot()->info, marker.info);
  }
}

// Each bound of the manifest: met, it is read; passed by one, the reader refuses at once.
TEST_F(UpdateCheck, ManifestStringsAndTargetsAreBounded) {
  // Builds a platforms map of count distinct keys t0, t1 and so on, each a minimal target.
  const auto targets = [](std::size_t count) {
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i) {
      text += (i ? ",\"t" : "\"t") + std::to_string(i) + R"(":{"url":"u","signature":"s"})";
    }
    return text + "}";
  };
  // more is inserted as written right after the version, so a non-empty value must start with a
  // comma.
  const auto with = [&](std::string version, std::string more, std::string platforms) {
    return R"({"version":")" + version + "\"" + more + R"(,"platforms":)" + platforms + "}";
  };
  const auto target = [](std::string url, std::string signature) {
    return R"({"darwin-x86_64":{"url":")" + url + R"(","signature":")" + signature + "\"}}";
  };
  const struct {
    const char* what;
    std::size_t bound;
    std::function<std::string(std::size_t)> body;
    const char* unit;
  } cases[] = {
      {"version", manifest_bounds::version,
       [&](std::size_t n) { return with(std::string(n, '9'), "", darwin_target); }, "bytes"},
      {"notes", manifest_bounds::notes,
       [&](std::size_t n) {
         return with("1", R"(,"notes":")" + std::string(n, 'n') + "\"", darwin_target);
       },
       "bytes"},
      {"pub_date", manifest_bounds::pub_date,
       [&](std::size_t n) {
         return with("1", R"(,"pub_date":")" + std::string(n, 'd') + "\"", darwin_target);
       },
       "bytes"},
      {"url", manifest_bounds::url,
       [&](std::size_t n) { return with("1", "", target(std::string(n, 'u'), "s")); }, "bytes"},
      {"signature", manifest_bounds::signature,
       [&](std::size_t n) { return with("1", "", target("u", std::string(n, 's'))); }, "bytes"},
      {"platforms", manifest_bounds::platforms,
       [&](std::size_t n) { return with("1", "", targets(n)); }, "entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_slot(marker);
    // At the bound the check succeeds.
    EXPECT_TRUE(check_with(json_answer(200, c.body(c.bound))));
    set_slot(marker);
    const auto outcome = check_with(json_answer(200, c.body(c.bound + 1)));
    ASSERT_FALSE(outcome);
    // For strings the text gives the length read and the bound in bytes, so with a bound of 10 an
    // 11-byte version reads "invalid length 11, expected at most 10 bytes"; for the map it gives
    // only the bound, in entries.
    const std::string expected = std::string(c.unit) == "bytes"
                                     ? "Failed to read JSON: invalid length " +
                                           std::to_string(c.bound + 1) + ", expected at most " +
                                           std::to_string(c.bound) + " bytes at line 1 column "
                                     : "Failed to read JSON: invalid length, expected at most " +
                                           std::to_string(c.bound) + " entries at line 1 column ";
    EXPECT_TRUE(outcome.error().starts_with(expected)) << outcome.error();
    EXPECT_EQ(slot()->info, marker.info);
  }
}

// Past the agent's cap the body is not read on, whatever it holds or however it comes.
TEST_F(UpdateCheck, ABodyPastTheCapAnswersTheCapsText) {
  // Notes of body_cap bytes plus the surrounding JSON go past the cap, and the second answer never
  // ends; both fail with exactly body_too_large rather than a JSON error, and leave the slot
  // alone.
  const testing::StubAnswer answers[] = {
      json_answer(200, R"({"version":"1","notes":")" + std::string(body_cap, 'n') + R"("})"),
      {.status = 200, .body = R"({"version":")", .endless = true},
  };
  for (const auto& answer : answers) {
    set_slot(marker);
    const auto outcome = check_with(answer);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), body_too_large);
    EXPECT_EQ(slot()->info, marker.info);
  }
}

TEST_F(UpdateCheck, ABodyThatStopsAfterItsHeadersAnswersItsOwnTimeOut) {
  // The headers arrive and the body stalls; the check fails with the body's own "too slow" text,
  // neither a connection failure nor a JSON error.
  const auto outcome = check_with(
      {.status = 200, .body = R"({"version":"1","platforms":{}})", .silent_after_headers = true});
  ASSERT_FALSE(outcome);
  EXPECT_FALSE(outcome.error().starts_with("Connexion impossible")) << outcome.error();
  EXPECT_FALSE(outcome.error().starts_with("Failed to read JSON")) << outcome.error();
  EXPECT_NE(outcome.error().find("too slow"), std::string::npos) << outcome.error();
  EXPECT_EQ(slot()->info, marker.info);
}

// download_page_url joins the service base with the fixed page path and query.
TEST(DownloadPage, IsTheServiceBaseAndTheFixedPath) { EXPECT_EQ(download_page_url(), page()); }

}  // namespace
}  // namespace lumivane::update
