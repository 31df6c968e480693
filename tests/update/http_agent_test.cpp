// The HTTP agent against loopback services: redirects, https only, the trusted roots, the host
// name, proxies ignored, the wait for data, and the failure texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "tests/common/temp_home.hpp"
#include "tests/update/service.hpp"

namespace lumivane::update {
namespace {

using testing::HttpsStub;
using testing::json_answer;
using testing::service;
using testing::StubAnswer;
using testing::TestAuthority;

// An answer that holds only a status, 302 by default, and a Location, used to chain stub paths
// into redirects.
StubAnswer redirect(const std::string& location, int status = 302) {
  return {.status = status, .headers = {{"Location", location}}};
}

// Sets environment variables for the object's lifetime.
class Environment {
 public:
  // Each variable's previous value, or its absence, is saved before it is overwritten, so the
  // destructor can restore the environment.
  explicit Environment(std::vector<std::pair<std::string, std::string>> values) {
    for (auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // nullopt marks a variable that did not exist, which the destructor removes instead of
      // setting it to an empty string.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// On success the text is "ok", the status and the body; otherwise it is what http_error_text makes
// of the error.
std::string text_of(const HttpOutcome& outcome) {
  return outcome ? "ok " + std::to_string(outcome->status) + " " + outcome->body
                 : http_error_text(outcome.error());
}

class Agent : public ::testing::Test {
 protected:
  // Only the shared stub is cleared; answers set by a test stay until the next test starts.
  void SetUp() override { service().stub.clear(); }
  HttpsStub& stub() { return service().stub; }
  std::string url(std::string_view path) { return stub().base() + std::string(path); }
};

// Paths /r1 to /r5 each redirect to the next path, alternating 307 and 301, and /r6 answers 200.
TEST_F(Agent, FollowsFourRedirectsInARowAndFailsOnTheFifth) {
  for (int i = 1; i <= 5; ++i) {
    stub().answer("/r" + std::to_string(i),
                  redirect(url("/r" + std::to_string(i + 1)), i % 2 == 0 ? 301 : 307));
  }
  stub().answer("/r6", json_answer(200, "\"fin\""));
  // Starting at /r2 takes four redirects to reach /r6, five requests in all, and succeeds.
  EXPECT_EQ(text_of(http_get(url("/r2"))), "ok 200 \"fin\"");
  EXPECT_EQ(stub().requests().size(), 5u);

  // Starting at /r1 needs a fifth redirect, which the agent refuses with a connection failure
  // naming redirects; matching "edirect" accepts either capital.
  const std::string fifth = text_of(http_get(url("/r1")));
  EXPECT_TRUE(fifth.starts_with("Connexion impossible : ")) << fifth;
  EXPECT_NE(fifth.find("edirect"), std::string::npos) << fifth;
}

// Only 300 to 398 with a Location redirect; any other answer below 400 is the final one.
TEST_F(Agent, FollowsOnly300To398WithALocation) {
  stub().answer("/end", json_answer(200, "\"fin\""));
  const struct {
    int status;
    bool location;
    const char* answer;
  } cases[] = {
      {300, true, "ok 200 \"fin\""}, {308, true, "ok 200 \"fin\""},  {398, true, "ok 200 \"fin\""},
      {399, true, "ok 399 \"own\""}, {302, false, "ok 302 \"own\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case's own body is "own", so an answer that was not followed shows up in the text.
    StubAnswer answer = json_answer(c.status, "\"own\"");
    if (c.location) answer.headers = {{"Location", "/end"}};
    stub().answer("/start", answer);
    EXPECT_EQ(text_of(http_get(url("/start"))), c.answer);
  }
}

// 301, 302 and 303 go on as a GET without the form; 307 and 308 send it again; a GET stays one.
TEST_F(Agent, RedirectsKeepOrDropTheFormByStatus) {
  // The form holds a percent-encoded byte, so a resent form is compared byte for byte.
  const std::string form = "a=1&b=%C3%A9";
  const std::string form_type = "application/x-www-form-urlencoded";
  const struct {
    int status;
    bool form_kept;
  } cases[] = {{301, false}, {302, false}, {303, false}, {307, true}, {308, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    stub().clear();
    stub().answer("/from", redirect(url("/to"), c.status));
    stub().answer("/to", json_answer(201, "{}"));
    EXPECT_EQ(text_of(http_post(url("/from"), form_type, form)), "ok 201 {}");
    // A POST and a GET to /from per case give four requests: the POST, its follow-up, the GET and
    // its follow-up.
    EXPECT_EQ(text_of(http_get(url("/from"))), "ok 201 {}");
    const auto requests = stub().requests();
    ASSERT_EQ(requests.size(), 4u);
    const auto& next = requests[1];
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(next.target, "/to");
    EXPECT_EQ(next.method, c.form_kept ? "POST" : "GET");
    EXPECT_EQ(next.body, c.form_kept ? form : "");
    // An absent header reads as "none", so one comparison covers both presence and value.
    EXPECT_EQ(next.header("Content-Type") ? *next.header("Content-Type") : "none",
              c.form_kept ? form_type : "none");
    if (!c.form_kept) {
      // A dropped form loses its Content-Length as well as its body.
      EXPECT_FALSE(next.header("Content-Length"));
    }
    for (const auto& request : requests) {
      EXPECT_EQ(request.header("Accept") ? *request.header("Accept") : "none", "*/*");
      EXPECT_FALSE(request.header("Expect"));
    }
    // The GET's follow-up is a GET with no body whatever the status.
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(requests[3].body, "");
  }
}

// Once a 303 made it a GET, a later 307 keeps the GET.
TEST_F(Agent, APostTurnedGetStaysGet) {
  // The chain is 307, 303, 307: the first keeps the POST, the 303 turns it into a GET, and the
  // last 307 repeats that GET.
  stub().answer("/c1", redirect(url("/c2"), 307));
  stub().answer("/c2", redirect(url("/c3"), 303));
  stub().answer("/c3", redirect(url("/c4"), 307));
  stub().answer("/c4", json_answer(200, "{}"));
  EXPECT_EQ(text_of(http_post(url("/c1"), "text/plain", "x")), "ok 200 {}");
  std::vector<std::string> seen;
  for (const auto& request : stub().requests()) {
    seen.push_back(request.method + " " + request.target + " " + request.body);
  }
  // Body "x" appears only on the two requests made before the 303.
  EXPECT_EQ(seen, (std::vector<std::string>{"POST /c1 x", "POST /c2 x", "GET /c3 ", "GET /c4 "}));
}

TEST_F(Agent, RefusesPlainHttpEvenThroughARedirect) {
  // The target differs only in scheme; it is refused before any second request, so the stub
  // records one.
  stub().answer("/down", redirect("http://127.0.0.1:" + std::to_string(stub().port()) + "/x"));
  const std::string down = text_of(http_get(url("/down")));
  EXPECT_TRUE(down.starts_with("Connexion impossible : ")) << down;
  EXPECT_EQ(stub().requests().size(), 1u);

  // A plain http URL given directly is refused as well.
  const std::string plain =
      text_of(http_get("http://127.0.0.1:" + std::to_string(stub().port()) + "/x"));
  EXPECT_TRUE(plain.starts_with("Connexion impossible : ")) << plain;
}

TEST_F(Agent, TrustsOnlyItsRootsAndChecksTheHostName) {
  // Another authority, offered through every variable OpenSSL and curl tools read: the
  // agent's roots are built in, so none of them counts.
  const TestAuthority other("Elsewhere Root");
  const testing::TempDir folder;
  testing::write_file(folder.path() / "other.pem", other.root_pem());
  // This server's certificate comes from the other authority; the handshake fails, so it never
  // records a request.
  HttpsStub unknown(other.issue("127.0.0.1"));
  unknown.answer("/x", json_answer(200, "1"));
  {
    // The variables are restored when the block ends, before the later checks run.
    const Environment roots({{"SSL_CERT_FILE", (folder.path() / "other.pem").string()},
                             {"SSL_CERT_DIR", folder.path().string()},
                             {"CURL_CA_BUNDLE", (folder.path() / "other.pem").string()}});
    const std::string text = text_of(http_get(unknown.base() + "/x"));
    EXPECT_TRUE(text.starts_with("Connexion impossible : ")) << text;
  }
  EXPECT_TRUE(unknown.requests().empty());

  // The right authority, the wrong name.
  HttpsStub misnamed(service().authority.issue("127.0.0.2"));
  misnamed.answer("/x", json_answer(200, "1"));
  const std::string text = text_of(http_get(misnamed.base() + "/x"));
  EXPECT_TRUE(text.starts_with("Connexion impossible : ")) << text;
  EXPECT_TRUE(misnamed.requests().empty());

  // And the service itself passes.
  stub().answer("/x", json_answer(200, "1"));
  // The same authority with the right name passes, so the failures above come from the root and
  // the name alone.
  EXPECT_EQ(text_of(http_get(url("/x"))), "ok 200 1");
}

TEST_F(Agent, IgnoresProxyVariables) {
  const std::string dead = "http://127.0.0.1:9";  // the discard port: nothing listens
  // If any of these were honoured the request would go to the dead port and fail; the single
  // recorded request shows it went direct, and an empty NO_PROXY exempts nothing.
  const Environment proxies({{"HTTPS_PROXY", dead},
                             {"https_proxy", dead},
                             {"ALL_PROXY", dead},
                             {"all_proxy", dead},
                             {"http_proxy", dead},
                             {"HTTP_PROXY", dead},
                             {"NO_PROXY", ""}});
  stub().answer("/direct", json_answer(200, "true"));
  EXPECT_EQ(text_of(http_get(url("/direct"))), "ok 200 true");
  EXPECT_EQ(stub().requests().size(), 1u);
}

TEST_F(Agent, WaitsForDataAtMostTheDataWait) {
  // A silent answer sends nothing at all; after the data wait the agent gives up with a connection
  // failure saying "too slow".
  stub().answer("/silent", {.silent = true});
  const std::string before_headers = text_of(http_get(url("/silent")));
  EXPECT_TRUE(before_headers.starts_with("Connexion impossible : ")) << before_headers;
  EXPECT_NE(before_headers.find("too slow"), std::string::npos) << before_headers;

  // Here the headers arrive and the body stalls: the request succeeds with its status, the stall
  // goes into body_failure, and read_json_body returns that text unchanged.
  stub().answer("/half", {.status = 200, .body = "[1,2,3]", .silent_after_headers = true});
  const auto half = http_get(url("/half"));
  ASSERT_TRUE(half);
  ASSERT_TRUE(half->body_failure);
  EXPECT_NE(half->body_failure->find("too slow"), std::string::npos) << *half->body_failure;
  EXPECT_EQ(read_json_body(*half), std::unexpected(*half->body_failure));
}

// The wait is for each piece of data, not for the whole answer: bytes two thirds of the wait
// apart keep an answer going well past the wait.
TEST_F(Agent, TheWaitForDataIsPerRead) {
  const auto wait = std::chrono::seconds(5);  // the test service's (tests/update/service.hpp)
  // 5000 * 2 / 3 in integer arithmetic gives 3333 ms between pieces, under the wait each time,
  // while the whole answer takes longer than the wait.
  stub().answer("/trickle",
                {.status = 200,
                 .body = "[1]",
                 .trickle_ms = static_cast<int>(std::chrono::milliseconds(wait).count() * 2 / 3)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(text_of(http_get(url("/trickle"))), "ok 200 [1]");
  // Finishing later than the wait, yet without failing, shows the limit applies to each read.
  EXPECT_GT(std::chrono::steady_clock::now() - start, wait);
}

TEST_F(Agent, ReadsAtMostTheCap) {
  // A body of exactly body_cap bytes is read whole with no failure.
  stub().answer("/full", json_answer(200, std::string(body_cap, ' ')));
  const auto full = http_get(url("/full"));
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->body_failure);
  EXPECT_EQ(full->body.size(), body_cap);

  // One byte past the cap, or an endless body at 200 or 399: the status is kept, the body is
  // emptied and body_failure holds body_too_large.
  const StubAnswer beyond[] = {
      json_answer(200, std::string(body_cap + 1, ' ')),
      {.status = 200, .body = "[", .endless = true},
      {.status = 399, .body = "[", .endless = true},
  };
  for (const auto& answer : beyond) {
    stub().answer("/beyond", answer);
    const auto outcome = http_get(url("/beyond"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, answer.status);
    EXPECT_EQ(outcome->body_failure, std::string(body_too_large));
    EXPECT_TRUE(outcome->body.empty());
    EXPECT_EQ(read_json_body(*outcome), std::unexpected(std::string(body_too_large)));
  }
  // A form's answer past the cap: the post itself went through.
  const auto posted = http_post(url("/beyond"), "text/plain", "x");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->body_failure, std::string(body_too_large));
}

TEST(ReadJsonBody, ReadsOneValueOrSaysWhere) {
  const auto read = [](std::string body) {
    // Built directly: status 200, the body, and no body failure.
    const auto value = read_json_body(HttpResponse{200, std::move(body), std::nullopt});
    return value ? "ok " + value->dump() : value.error();
  };
  EXPECT_EQ(read(" {\"a\": [1, null]} \n"), "ok {\"a\":[1,null]}");
  // Empty, unfinished, two values, not JSON, and 129 nested arrays each fail with a text naming a
  // line and a column.
  const std::vector<std::string> bodies{"", "{", "{} {}", "<p>",
                                        std::string(129, '[') + std::string(129, ']')};
  for (const std::string& body : bodies) {
    const std::string text = read(body);
    EXPECT_TRUE(text.starts_with("Failed to read JSON: ")) << text;
    EXPECT_NE(text.find(" at line "), std::string::npos) << text;
    EXPECT_NE(text.find(" column "), std::string::npos) << text;
  }
}

TEST(HttpErrorText, StatusOrTransport) {
  // A nonzero status gives the server text and ignores the message; status 0 marks a transport
  // failure, whose message follows the connection prefix.
  EXPECT_EQ(http_error_text({503, "ignored"}), "Le serveur a répondu 503");
  EXPECT_EQ(http_error_text({0, "Could not resolve host: x.invalid"}),
            "Connexion impossible : Could not resolve host: x.invalid");
}

}  // namespace
}  // namespace lumivane::update
