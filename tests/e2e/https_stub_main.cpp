// https-stub: the loopback HTTPS service of the journeys.
//
//   https-stub FOLDER
//
// Makes a test root and writes it to FOLDER/root.pem, listens on 127.0.0.1 and prints
// "listening https://127.0.0.1:PORT", then one line per request: "request METHOD TARGET",
// followed for a request with a body by "content-type VALUE" and "body JSON-STRING". Each
// request is answered from FOLDER/answers.json, read anew every time:
// {"TARGET": {"status": 200, "headers": {"Name": "value"}, "body": "...", "trickle_ms": 0,
// "endless": false}} (the last two as in tests/common/https_stub.hpp); any other target gets
// 404. Runs until a signal ends it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/common/https_stub.hpp"

namespace {

std::mutex output;

void print(const std::string& line) {
  std::lock_guard lock(output);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: https-stub FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  using namespace lumivane::testing;
  const TestAuthority authority;
  {
    std::ofstream root(folder / "root.pem", std::ios::binary);
    root << authority.root_pem();
  }
  HttpsStub stub(authority.issue("127.0.0.1"));
  stub.on_request([&](const StubRequest& request) {
    // One write, so the lines of concurrent requests do not interleave.
    std::string lines = "request " + request.method + " " + request.target;
    if (!request.body.empty()) {
      const std::string* type = request.header("Content-Type");
      lines += "\ncontent-type " + (type ? *type : std::string());
      lines += "\nbody " + nlohmann::json(request.body)
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    print(lines);
    std::ifstream file(folder / "answers.json", std::ios::binary);
    const auto answers =
        nlohmann::json::parse(std::istreambuf_iterator<char>(file), {}, nullptr, false);
    const auto found = answers.is_object() ? answers.find(request.target) : answers.end();
    if (!answers.is_object() || found == answers.end() || !found->is_object()) {
      stub.answer(request.target, StubAnswer{.status = 404, .body = "{}"});
      return;
    }
    StubAnswer answer{.status = found->value("status", 200),
                      .body = found->value("body", ""),
                      .endless = found->value("endless", false),
                      .trickle_ms = found->value("trickle_ms", 0)};
    if (const auto headers = found->find("headers"); headers != found->end()) {
      for (const auto& [name, value] : headers->items()) {
        answer.headers.emplace_back(name, value.get<std::string>());
      }
    }
    stub.answer(request.target, std::move(answer));
  });
  print("listening " + stub.base());
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}
