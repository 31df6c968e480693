// The update commands in lumivane-invoke: pointed at a loopback service by its options, left
// at the build's address that never resolves, and the download page opened by `open`.
#include <gtest/gtest.h>

#include <chrono>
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
  service().stub.answer(update_path, json_answer(200, R"({"version":"1.4.0","pub_date":"d",)"
                                                      R"("platforms":{"x":{"url":"u",)"
                                                      R"("signature":"s"}}})"));
  const testing::TempDir folder;
  testing::write_file(folder.path() / "root.pem", service().authority.root_pem());
  const auto run = run_invoke(
      {"--service", service().stub.base(), "--service-root", (folder.path() / "root.pem").string()},
      "pending_update\ncheck_update\npending_update\ninstall_update\n");
  const std::string record = R"({"current":"1.3.1","version":"1.4.0","notes":"","date":"d",)"
                             R"("pageUrl":")" +
                             service().stub.base() + R"(/telechargement/lumivane?platform=macos"})";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ok null\nok " + record + "\nok " + record +
                         "\nerr \"La nouvelle version Mac se télécharge depuis la page qui "
                         "vient de s'ouvrir : remplace Lumivane dans Applications, tes "
                         "réglages sont conservés\"\n");
}

TEST(UpdateProcess, TheBuildsOwnServiceNeverResolves) {
  const auto run = run_invoke({}, "check_update\npending_update\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("err \"Connexion impossible : ")) << run.out;
  EXPECT_NE(run.out.find("service.lumivane.invalid"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("\nok null\n")) << run.out;
}

// The stand-in tools' runs of `open`, from the emulated Mac's log.
std::vector<nlohmann::json> open_runs() {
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
  ASSERT_EQ(text.size(), 145u);
  const auto before = open_runs().size();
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
  EXPECT_EQ(answers[4], "err \"Décris ton idée en quelques mots\"");
  EXPECT_EQ(answers[5], "ok null");
  EXPECT_EQ(answers[6], "ok null");
  const auto requests = service().stub.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body,
            "app=lumivane&rating=4&comment=Tr%C3%A8s+bien&publish=true&name=Ana&email=a%40b.fr&"
            "locale=fr&platform=windows&version=1.3.1&deviceId=9a600402a6c92eb262ce41beb9bd11a5");
  EXPECT_EQ(requests[1].body,
            "app=lumivane&rating=3&comment=%F0%9F%92%A1+Suggestion+%3A+Un+mode+nuit&"
            "publish=false&name=&email=&locale=fr&platform=windows&version=1.3.1");
}

}  // namespace
}  // namespace lumivane::update
