// Reviews and suggestions against the loopback service (the bytes of each body as received),
// and the device identifier over the stand-in `ioreg` and the emulated Mac.
#include "src/update/feedback.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "tests/update/service.hpp"

namespace lumivane::update {
namespace {

namespace machine = mac::machine;
using testing::json_answer;
using testing::service;
using testing::StubAnswer;

// The path both reviews and suggestions are posted to; SetUp answers it with a 200 and an empty
// JSON object, so a send succeeds unless a test changes the answer.
constexpr const char* reviews_path = "/api/apps/lumivane/reviews";
// SHA-256 of "be.quenmark.lumivane:" and the UUID, its first half, computed with another tool.
constexpr const char* seeded_id = "9a600402a6c92eb262ce41beb9bd11a5";  // the seeded Mac's UUID
// The identifier the tests expect whenever no UUID can be read from the listing: ioreg failing, an
// empty quoted value, a value without quotes, or no UUID line at all.
constexpr const char* empty_id = "30cef36230412fd073f1c107120c250a";   // no UUID

// Turns a send's outcome into one string, "null" on success or the error text otherwise, so one
// table field can hold either expectation.
std::string text_of(const std::expected<void, std::string>& sent) {
  return sent ? "null" : sent.error();
}

// Each test starts with the shared stub emptied and answering the reviews path, and with the
// emulated Mac reset, so bodies carry seeded_id unless a test adds an ioreg fault.
class Feedback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is one instance for the whole process, so clearing drops answers and recorded
    // requests left by earlier tests.
    service().stub.clear();
    service().stub.answer(reviews_path, json_answer(200, "{}"));
    ASSERT_TRUE(machine::reset());
  }
  // The one request the stub received, checked as a form POST to the reviews endpoint.
  static std::string sent_body() {
    const auto requests = service().stub.requests();
    // When there is not exactly one request, a count text is returned in place of a body, so the
    // caller's body comparison fails and shows the count.
    if (requests.size() != 1) return "requests: " + std::to_string(requests.size());
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, reviews_path);
    // header gives null for an absent header; the check dereferences only after testing for null.
    const std::string* type = request.header("Content-Type");
    EXPECT_TRUE(type && *type == "application/x-www-form-urlencoded");
    return request.body;
  }
  // Every later run of `ioreg` prints the listing, until the faults are cleared.
  static void ioreg_answers(const std::string& listing) {
    // Clearing first leaves a single ioreg fault, so a listing from an earlier case cannot linger.
    ASSERT_TRUE(machine::clear_faults());
    // A tool_fails fault with status 0 and a stdout makes ioreg succeed and print the given
    // listing, which is how a case feeds device_id any listing it wants.
    ASSERT_TRUE(machine::add_fault(
        {{"call", "tool.ioreg"}, {"kind", "tool_fails"}, {"status", 0}, {"stdout", listing}}));
  }
};

struct ReviewCase {
  std::string what;
  // A byte-wide rating lets rows pass values outside 1 to 5; the rows show 0 sent as 1 and 9 sent
  // as 5.
  std::uint8_t rating;
  std::string comment;
  bool publish;
  std::string name;
  std::string email;
  std::string fields;  // rating to email, encoded
};

TEST_F(Feedback, ReviewBodiesAreTheEncodedFieldsInOrder) {
  // The rows show the encoding: comment, name and email are trimmed of ASCII and Unicode blanks
  // (U+00A0, U+3000) at both ends only, a space becomes '+', '*', '-', '.' and '_' stay bare,
  // every other byte is percent-encoded from UTF-8, and an embedded NUL is sent as %00.
  const std::vector<ReviewCase> cases = {
      {"rating 0", 0, "ok", true, "Ana", "a@b.fr",
       "rating=1&comment=ok&publish=true&name=Ana&"
       "email=a%40b.fr"},
      {"rating 3", 3, "ok", false, "Ana", "", "rating=3&comment=ok&publish=false&name=Ana&email="},
      {"rating 9", 9, "", false, "", "", "rating=5&comment=&publish=false&name=&email="},
      {"blank comment sent empty", 4, " \t\r\n  \n", true, "", "",
       "rating=4&comment=&publish=true&name=&email="},
      {"unicode blanks trimmed", 2, "\u3000x y\u00a0", false, "\u00a0Zo\u00e9\u3000", "\n z@x.io\t",
       "rating=2&comment=x+y&publish=false&name=Zo%C3%A9&email=z%40x.io"},
      {"bytes encoded", 5, "\U0001F4A1 a:\u00e9~+*-._/", true, "A\u00a0B", "",
       "rating=5&comment=%F0%9F%92%A1+a%3A%C3%A9%7E%2B*-._%2F&publish=true&name=A%C2%A0B&email="},
      {"NUL kept", 1, std::string("a\0b", 3), false, "", "",
       "rating=1&comment=a%00b&publish=false&name=&email="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset inside the loop because sent_body wants exactly one request; without it the second row
    // would find two.
    service().stub.clear();
    service().stub.answer(reviews_path, json_answer(200, "{}"));
    EXPECT_EQ(text_of(send_review_task(c.rating, c.comment, c.publish, c.name, c.email)), "null");
    // Fields always go in this order: app, the five review fields, locale, platform, version, and
    // the device identifier last.
    EXPECT_EQ(sent_body(), "app=lumivane&" + c.fields +
                               "&locale=fr&platform=windows&version=1.3.1&deviceId=" + seeded_id);
  }
}

TEST_F(Feedback, ALongCommentIsSentWhole) {
  // A review's comment of 5000 characters is sent uncut, unlike a suggestion, whose text is cut at
  // 970.
  const std::string comment(5000, 'c');
  EXPECT_EQ(text_of(send_review_task(3, comment, false, "", "")), "null");
  // The '&' on both sides shows the comment was neither shortened nor padded.
  EXPECT_NE(sent_body().find("&comment=" + comment + "&publish="), std::string::npos);
}

TEST_F(Feedback, SuggestionsAreRefusedWhenTooShortAndCutAt970Characters) {
  struct Case {
    std::string what;
    std::string text;
    std::string comment;  // encoded after the prefix, or the refusal
  };
  // Every accepted suggestion's comment begins with the encoded emoji and " Suggestion : "; a row
  // whose expected comment lacks this prefix is a refusal.
  const std::string prefix = "%F0%9F%92%A1+Suggestion+%3A+";
  const std::string emoji = "\U0001F4A1";
  // Text is trimmed before checking: " abcd " leaves four letters and is refused, while "ééé",
  // three characters but six bytes, passes, so the minimum counts bytes; the cut counts
  // characters, since the four-byte emoji at position 970 is kept whole and the trailing space
  // left by the cut stays as '+'.
  const std::vector<Case> cases = {
      {"four letters between blanks", " abcd ", "Décris ton idée en quelques mots"},
      {"five letters", "abcde", prefix + "abcde"},
      {"three accented letters", "\u00e9\u00e9\u00e9", prefix + "%C3%A9%C3%A9%C3%A9"},
      {"1000 characters", std::string(1000, 'x'), prefix + std::string(970, 'x')},
      {"a 4-byte character at 970", std::string(969, 'a') + emoji + std::string(30, 'b'),
       prefix + std::string(969, 'a') + "%F0%9F%92%A1"},
      {"not trimmed after the cut", "\n" + std::string(969, 'a') + " b",
       prefix + std::string(969, 'a') + "+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service().stub.clear();
    service().stub.answer(reviews_path, json_answer(200, "{}"));
    // The name and email carry blanks at both ends, U+3000 and a space, which the expected body
    // shows removed.
    const auto sent = send_suggestion_task(c.text, " Ana\u3000", "a@b.fr ");
    // A refusal returns its text and sends nothing, so the stub records no request.
    if (!c.comment.starts_with(prefix)) {
      EXPECT_EQ(text_of(sent), c.comment);
      EXPECT_TRUE(service().stub.requests().empty());
      continue;
    }
    EXPECT_EQ(text_of(sent), "null");
    // A suggestion goes out as a review with rating 3 and publish false, and its body ends at the
    // version with no deviceId field.
    EXPECT_EQ(sent_body(), "app=lumivane&rating=3&comment=" + c.comment +
                               "&publish=false&name=Ana&email=a%40b.fr&locale=fr&"
                               "platform=windows&version=1.3.1");
  }
}

// Only the status decides: at 200 or 201 the body and its content type are never read, so an empty
// or HTML answer succeeds, while 422 and 500 fail with the status in the text.
TEST_F(Feedback, OnlyAFailedRequestFailsASend) {
  struct Case {
    std::string what;
    StubAnswer answer;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty body", json_answer(200, ""), "null"},
      {"html",
       {.status = 200, .headers = {{"Content-Type", "text/html"}}, .body = "<p>merci"},
       "null"},
      {"json", json_answer(201, R"({"id":7})"), "null"},
      {"server error", json_answer(500, R"({"error":"x"})"), "Le serveur a répondu 500"},
      {"refused", json_answer(422, ""), "Le serveur a répondu 422"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service().stub.clear();
    service().stub.answer(reviews_path, c.answer);
    EXPECT_EQ(text_of(send_review_task(3, "c", true, "n", "e")), c.text);
    EXPECT_EQ(text_of(send_suggestion_task("une idée", "n", "e")), c.text);
    // One request per send, so a failing status is not retried.
    EXPECT_EQ(service().stub.requests().size(), 2u);
  }
}

// A review's fields go on past a redirect only by 307 or 308; the final answer decides.
TEST_F(Feedback, ARedirectedReviewKeepsItsFieldsOnlyFor307And308) {
  auto& stub = service().stub;
  const std::string moved = "/api/apps/lumivane/moved/reviews";
  // After 301, 302 or 303 the follow-up is a GET with no body or Content-Type, so neither the
  // fields nor the device identifier are sent again; 307 and 308 repeat the POST byte for byte.
  const struct {
    int status;
    const char* method;  // of the request that follows
  } cases[] = {{301, "GET"}, {302, "GET"}, {303, "GET"}, {307, "POST"}, {308, "POST"}};
  for (const auto& c : cases) {
    // Each redirect is followed by a 200 and by a 500, to show the answer at the moved path alone
    // sets the result.
    for (const int final_status : {200, 500}) {
      SCOPED_TRACE(std::to_string(c.status) + " then " + std::to_string(final_status));
      stub.clear();
      stub.answer(reviews_path,
                  {.status = c.status, .headers = {{"Location", stub.base() + moved}}});
      stub.answer(moved, json_answer(final_status, "{}"));
      EXPECT_EQ(text_of(send_review_task(4, "c", true, "Ana", "a@b.fr")),
                final_status == 200 ? "null" : "Le serveur a répondu 500");
      const auto requests = stub.requests();
      // ASSERT, not EXPECT, because the lines below index the second request.
      ASSERT_EQ(requests.size(), 2u);
      const bool kept = std::string_view(c.method) == "POST";
      EXPECT_EQ(requests[1].target, moved);
      EXPECT_EQ(requests[1].method, c.method);
      EXPECT_EQ(requests[1].body, kept ? requests[0].body : "");
      EXPECT_EQ(requests[1].body.find(seeded_id) != std::string::npos, kept);
      EXPECT_EQ(requests[1].header("Content-Type") != nullptr, kept);
    }
  }
}

TEST_F(Feedback, PostFormFollowsNoPlainHttpRedirect) {
  auto& stub = service().stub;
  // The Location names the same loopback port over plain http, so only the scheme differs from a
  // redirect that is followed.
  stub.answer("/plain",
              {.status = 307,
               .headers = {{"Location",
                            "http://127.0.0.1:" + std::to_string(stub.port()) + reviews_path}}});
  // post_form refuses that redirect with a connection failure, and the stub records only the first
  // request.
  const auto refused = post_form(stub.base() + "/plain", {{"a", "b"}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Connexion impossible : ")) << refused.error();
  EXPECT_EQ(stub.requests().size(), 1u);
}

TEST_F(Feedback, AnUnreachableServiceCannotBeConnected) {
  // Nothing is expected to listen on loopback port 1, so the connection itself fails and the text
  // carries the connection prefix.
  const auto sent = post_form(std::string("https://127.0.0.1:1") + reviews_path, {{"a", "b"}});
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error().starts_with("Connexion impossible : ")) << sent.error();
}

TEST_F(Feedback, TheDeviceIdentifierHashesThePlatformUuidIoregLists) {
  struct Case {
    std::string what;
    std::string listing;  // empty: the seeded Mac's own listing
    std::string id;
  };
  // Only the first IOPlatformUUID line counts; the value after its opening quote is hashed with
  // its case kept, up to the closing quote or the end of the line when none follows; an empty
  // value, an unquoted value or no such line gives empty_id.
  const std::vector<Case> cases = {
      {"seeded Mac", "", seeded_id},
      {"lower case kept", "  \"IOPlatformUUID\" = \"abcd-ef01-Uuid\"\r\n",
       "1f2611e733fc7ce815997af2e3ec4376"},
      {"empty value", "  \"IOPlatformUUID\" = \"\"\n", empty_id},
      {"two quotes only", "  \"IOPlatformUUID\" = zzz\n", empty_id},
      {"no closing quote", "\"IOPlatformUUID\" = \"zzz", "a131f61109be1ec1af00c43e04dc0585"},
      {"second line ignored",
       "+-o Mac\n  \"IOPlatformUUID\" = \"zzz\"\n  \"IOPlatformUUID\" = \"other\"\n",
       "a131f61109be1ec1af00c43e04dc0585"},
      {"no UUID line", "+-o Mac\n  {\n  }\n", empty_id},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty listing means no fault, so the emulated Mac's own ioreg output gives the seeded
    // UUID.
    if (c.listing.empty()) {
      ASSERT_TRUE(machine::clear_faults());
    } else {
      ioreg_answers(c.listing);
    }
    EXPECT_EQ(device_id(), c.id);
  }
}

TEST_F(Feedback, AFailingIoregGivesTheEmptyUuidsIdentifier) {
  // A tool_fails fault with no status or stdout makes ioreg fail; device_id then hashes an empty
  // UUID instead of failing.
  ASSERT_TRUE(machine::add_fault({{"call", "tool.ioreg"}, {"kind", "tool_fails"}}));
  EXPECT_EQ(device_id(), empty_id);
  // Asking again after clearing gives the seeded identifier, so device_id does not keep an earlier
  // result.
  ASSERT_TRUE(machine::clear_faults());
  EXPECT_EQ(device_id(), seeded_id);  // run afresh each time
}

TEST_F(Feedback, TwoReviewsCarryTheSameDeviceId) {
  // SetUp clears the stub only once, so both reviews' requests are recorded together.
  ASSERT_TRUE(send_review_task(3, "", false, "", ""));
  ASSERT_TRUE(send_review_task(4, "", true, "", ""));
  const auto requests = service().stub.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_TRUE(request.body.ends_with(std::string("&deviceId=") + seeded_id)) << request.body;
  }
}

}  // namespace
}  // namespace lumivane::update
