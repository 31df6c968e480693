// The update commands in lumivane-invoke: pointed at a loopback service by its options, left
// at the build's address that never resolves, and the download page opened by `open`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/common/invoke.hpp"
#include "tests/common/temp_home.hpp"
#include "tests/update/service.hpp"

namespace lumivane::update {
namespace {

using testing::json_answer;
using testing::run_invoke;
using testing::service;
using testing::update_path;

TEST(UpdateProcess, ChecksTheServiceItIsPointedAt) {
  service().stub.clear();
  // The manifest's pub_date "d" comes back as the record's date, and its only platform key is "x",
  // not the darwin target the other manifests use, yet the check still answers with the record.
  service().stub.answer(update_path, json_answer(200, R"({"version":"1.4.0","pub_date":"d",)"
                                                      R"("platforms":{"x":{"url":"u",)"
                                                      R"("signature":"s"}}})"));
  const testing::TempDir folder;
  // The stub's root certificate is written to a file so that --service-root can point the program
  // at it for the loopback service.
  testing::write_file(folder.path() / "root.pem", service().authority.root_pem());
  const auto run = run_invoke(
      {"--service", service().stub.base(), "--service-root", (folder.path() / "root.pem").string()},
      "pending_update\ncheck_update\npending_update\ninstall_update\n");
  const std::string record = R"({"current":"1.3.1","version":"1.4.0","notes":"","date":"d",)"
                             R"("pageUrl":")" +
                             service().stub.base() + R"(/telechargement/lumivane?platform=macos"})";
  EXPECT_EQ(run.status, 0);
  // The first pending_update is null because nothing was checked yet; the check fills the slot,
  // the second pending_update returns the same record, and install_update answers with an error
  // text that sends the user to the download page.
  EXPECT_EQ(run.out, "ok null\nok " + record + "\nok " + record +
                         "\nerr \"La nouvelle version Mac se télécharge depuis la page qui "
                         "vient de s'ouvrir : remplace Lumivane dans Applications, tes "
                         "réglages sont conservés\"\n");
}

TEST(UpdateProcess, TheBuildsOwnServiceNeverResolves) {
  // With no options the program keeps its built-in address, whose .invalid host cannot resolve, so
  // the check fails with a connection error and pending_update still answers null.
  const auto run = run_invoke({}, "check_update\npending_update\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("err \"Connexion impossible : ")) << run.out;
  EXPECT_NE(run.out.find("service.lumivane.invalid"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("\nok null\n")) << run.out;
}

// A hostile or broken service, each shape answered with its text, the program's peak memory
// within a few MiB of a plain check's in the same run. The timed shapes wait a tenth of the
// program's 30 s, the others long enough for a stub that builds a large answer.
TEST(UpdateProcess, HostileAnswersAreRefusedWithinBoundedMemory) {
  const testing::TempDir folder;
  testing::write_file(folder.path() / "root.pem", service().authority.root_pem());
  // Each run clears the stub and serves one shape on the update path, plus /elsewhere for the
  // redirect case; data_wait is the --data-wait in seconds, 20 by default and 3 for the timed
  // shapes.
  const auto check = [&](testing::StubAnswer answer, const char* data_wait = "20") {
    service().stub.clear();
    service().stub.answer(update_path, std::move(answer));
    service().stub.answer("/elsewhere", json_answer(200, "{}"));
    return run_invoke({"--service", service().stub.base(), "--service-root",
                       (folder.path() / "root.pem").string(), "--data-wait", data_wait},
                      "check_update\n");
  };
  const std::string target = R"("darwin-x86_64":{"url":"u","signature":"s"})";
  const auto manifest = [&](std::string version) {
    return R"({"version":")" + version + R"(","platforms":{)" + target + "}}";
  };
  // Puts count filler entries t0 to t(count-1) before the darwin target, so only the size is
  // wrong; platforms(2) gives t0, t1, then the target.
  const auto platforms = [&](std::size_t count) {
    std::string text = R"({"version":"1","platforms":{)";
    for (std::size_t i = 0; i < count; ++i) {
      text += "\"t" + std::to_string(i) + R"(":{"url":"u","signature":"s"},)";
    }
    return text + target + "}}";
  };
  const std::string record_of_399 =
      R"({"current":"1.3.1","version":"3.9.9","notes":"","date":null,)"
      R"("pageUrl":")" +
      service().stub.base() + R"(/telechargement/lumivane?platform=macos"})";
  const std::string cap = "err \"Response body larger than 4 MiB\"\n";

  // A valid manifest checked in this same run sets the peak memory baseline that every hostile
  // shape is measured against.
  const auto yardstick = check(json_answer(200, manifest("2.0.0")));
  ASSERT_TRUE(yardstick.out.starts_with("ok {")) << yardstick.out;
  // A 5 MiB version passes the 4 MiB body cap, and at more than 30 bytes an entry a million
  // platforms do too; a 1 MiB version stays under the cap but passes the 256-byte limit, its
  // column 1048589 being 12 characters of {"version":" plus 1048576 nines plus one, the closing
  // quote; 5,000 entries stay under the cap and hit the 1024-entry limit, their column checked
  // only as a prefix.
  const struct {
    const char* what;
    testing::StubAnswer answer;
    std::string out;  // the whole answer, or its start when `prefix`
    bool prefix = false;
    const char* data_wait = "20";
  } cases[] = {
      {"a body over the cap", json_answer(200, manifest(std::string(5 << 20, '9'))), cap},
      {"a chunked endless body", {.status = 200, .endless = true}, cap},
      {"a 64 MB version", json_answer(200, manifest(std::string(64 << 20, '9'))), cap},
      {"1,000,000 platform entries", json_answer(200, platforms(1'000'000)), cap},
      {"a 1 MB version", json_answer(200, manifest(std::string(1 << 20, '9'))),
       "err \"Failed to read JSON: invalid length 1048576, expected at most 256 bytes at line 1 "
       "column 1048589\"\n"},
      {"5,000 platform entries", json_answer(200, platforms(5000)),
       "err \"Failed to read JSON: invalid length, expected at most 1024 entries at line 1 column ",
       true},
      {"a byte every 2 s",
       {.status = 200, .body = "[1]", .trickle_ms = 2000},
       "err \"Failed to read JSON: invalid type: sequence, expected struct Manifest at line 1 "
       "column 1\"\n",
       false,
       "3"},
      {"3 s without a byte",
       {.silent = true},
       "err \"Connexion impossible : Operation too slow: nothing received for 3000 "
       "milliseconds\"\n",
       false,
       "3"},
      {"a 399 with a Location",
       {.status = 399, .headers = {{"Location", "/elsewhere"}}, .body = manifest("3.9.9")},
       "ok " + record_of_399 + "\n"},
  };
  // With a wait of 3 s, a byte every 2 s keeps the read alive until "[1]" is whole and only then
  // fails as a manifest, while silence ends the read at 3000 ms; the 399 is answered from its own
  // body, version 3.9.9, not from /elsewhere, whose {} has no version.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = check(c.answer, c.data_wait);
    EXPECT_EQ(run.status, 0);
    if (c.prefix) {
      EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    // 24 * 1024 KiB is 24 MiB above the yardstick, well under the 64 MiB of the largest version,
    // so that body cannot have been held whole.
    EXPECT_LT(run.peak_rss_kib, yardstick.peak_rss_kib + 24 * 1024)
        << "yardstick " << yardstick.peak_rss_kib << " KiB";
    // Prints each case's peak next to the baseline even when the case passes, so the margins show
    // in the test log.
    std::printf("%s: peak %ld KiB (yardstick %ld KiB)\n", c.what, run.peak_rss_kib,
                yardstick.peak_rss_kib);
  }
}

// The stand-in tools' runs of `open`, from the emulated Mac's log.
std::vector<nlohmann::json> open_runs() {
  // HOME locates the emulated Mac's log; parse with exceptions off gives a discarded value for a
  // bad line, which is_object rejects, so such lines are skipped.
  std::ifstream log(std::string(std::getenv("HOME")) + "/.emulated-mac/log.jsonl");
  std::vector<nlohmann::json> runs;
  std::string line;
  while (std::getline(log, line)) {
    auto entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_object() && entry.value("tool", "") == "open") runs.push_back(entry);
  }
  return runs;
}

TEST(UpdateProcess, InstallOpensTheDownloadPageEachTime) {
  const std::string text =
      "La nouvelle version Mac se t\u00e9l\u00e9charge depuis la page qui vient de s'ouvrir : "
      "remplace Lumivane dans Applications, tes r\u00e9glages sont conserv\u00e9s";
  // size() counts bytes, and each é takes two of them in UTF-8.
  ASSERT_EQ(text.size(), 145u);
  // The log keeps runs from earlier tests, so only runs past this count belong to this one.
  const auto before = open_runs().size();
  // The second call passes an argument object that install_update ignores, and both calls must
  // answer the same text.
  const auto run = run_invoke({}, "install_update\ninstall_update {\"any\":1}\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "err \"" + text + "\"\nerr \"" + text + "\"\n");
  // `open` runs on its own: its log lines may come after the answers.
  for (int i = 0; i < 200 && open_runs().size() < before + 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto runs = open_runs();
  ASSERT_EQ(runs.size(), before + 2);
  for (std::size_t i = before; i < runs.size(); ++i) {
    // No --service was given, so the page opened is on the build's own address.
    EXPECT_EQ(runs[i]["args"], nlohmann::json::array({"https://service.lumivane.invalid/"
                                                      "telechargement/lumivane?platform=macos"}));
    EXPECT_EQ(runs[i]["status"], 0);
  }
}

// Reviews and ideas as the page's bridge sends them; a rating that does not decode sends nothing.
TEST(UpdateProcess, SendsReviewsAndIdeasToTheServiceItIsPointedAt) {
  service().stub.clear();
  service().stub.answer("/api/apps/lumivane/reviews", json_answer(200, "{}"));
  const testing::TempDir folder;
  testing::write_file(folder.path() / "root.pem", service().authority.root_pem());
  // The four bad ratings are 256 and -1, outside the range the rating decodes into, 2.5, which is
  // not whole, and "3", a string.
  const auto run = run_invoke(
      {"--service", service().stub.base(), "--service-root", (folder.path() / "root.pem").string()},
      R"(send_review {"rating":256,"comment":"c","publish":true,"name":"n","email":"e"})"
      "\n"
      R"(send_review {"rating":-1,"comment":"c","publish":true,"name":"n","email":"e"})"
      "\n"
      R"(send_review {"rating":2.5,"comment":"c","publish":true,"name":"n","email":"e"})"
      "\n"
      R"(send_review {"rating":"3","comment":"c","publish":true,"name":"n","email":"e"})"
      "\n"
      R"(send_suggestion {"text":" abcd ","name":"n","email":"e"})"
      "\n"
      R"(send_review {"rating":4,"comment":" Tr\u00e8s bien ","publish":true,"name":"Ana","email":"a@b.fr"})"
      "\n"
      R"(send_suggestion {"text":"Un mode nuit","name":"","email":""})"
      "\n");
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> answers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  ASSERT_EQ(answers.size(), 7u) << run.out;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(answers[i].starts_with("err \"invalid args `rating` for command `send_review`"))
        << answers[i];
  }
  // The idea " abcd " is refused with a text asking for a few more words, while "Un mode nuit" is
  // accepted.
  EXPECT_EQ(answers[4], "err \"Décris ton idée en quelques mots\"");
  EXPECT_EQ(answers[5], "ok null");
  EXPECT_EQ(answers[6], "ok null");
  const auto requests = service().stub.requests();
  // Only two requests reach the service: neither the four bad ratings nor the refused idea sends
  // anything.
  ASSERT_EQ(requests.size(), 2u);
  // The form-encoded review has its comment trimmed to "Très bien", with è as %C3%A8, the space as
  // + and @ as %40, and it ends with a deviceId.
  EXPECT_EQ(requests[0].body,
            "app=lumivane&rating=4&comment=Tr%C3%A8s+bien&publish=true&name=Ana&email=a%40b.fr&"
            "locale=fr&platform=windows&version=1.3.1&deviceId=9a600402a6c92eb262ce41beb9bd11a5");
  // The idea goes to the same reviews path as a rating of 3 with publish=false; its text rides in
  // comment behind a fixed prefix, and it has no deviceId.
  EXPECT_EQ(requests[1].body,
            "app=lumivane&rating=3&comment=%F0%9F%92%A1+Suggestion+%3A+Un+mode+nuit&"
            "publish=false&name=&email=&locale=fr&platform=windows&version=1.3.1");
}

}  // namespace
}  // namespace lumivane::update
