// The loopback service every update test of a program talks to: a test root, a stub signed by
// it, and the agent pointed at both before the program's first request.
#pragma once

#include <chrono>

#include "src/update/http_agent.hpp"
#include "tests/common/https_stub.hpp"

namespace lumivane::testing {

struct Service {
  TestAuthority authority;
  HttpsStub stub{authority.issue("127.0.0.1")};
};

inline Service& service() {
  static Service* const shared = [] {
    auto* made = new Service();  // never destroyed: the agent keeps its root for the process
    // Shorter than the program's 30 s, yet long enough that a loaded machine never stalls a
    // large body that long.
    update::use_test_service(
        {made->stub.base(), made->authority.root_pem(), std::chrono::seconds(5)});
    return made;
  }();
  return *shared;
}

inline StubAnswer json_answer(int status, std::string body) {
  return {.status = status, .body = std::move(body)};
}

inline constexpr const char* update_path = "/api/apps/lumivane/update/darwin/x86_64/1.3.1";

}  // namespace lumivane::testing
