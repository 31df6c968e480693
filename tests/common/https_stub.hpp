// A loopback HTTPS service for tests: a certificate authority the test makes, scripted answers
// (status, headers, body, a delay, silence) by path, and a record of every request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace lumivane::testing {

// A key and a certificate, both PEM.
struct Identity {
  std::string certificate;
  std::string key;
};

// A root made for the test, and the server certificates it signs.
class TestAuthority {
 public:
  explicit TestAuthority(std::string_view name = "Lumivane Test Root");
  const std::string& root_pem() const { return root_.certificate; }
  // A server certificate for an IP address ("127.0.0.1") or a DNS name.
  Identity issue(std::string_view subject_alt_name) const;

 private:
  Identity root_;
};

using StubHeaders = std::vector<std::pair<std::string, std::string>>;

struct StubAnswer {
  int status = 200;
  StubHeaders headers{};  // "Content-Type: application/json" unless given
  std::string body{};
  int delay_ms = 0;                   // before the headers, at most 10 s
  bool silent = false;                // never answers (until the stub stops)
  bool silent_after_headers = false;  // headers with the body's length, then nothing
  // Hostile bodies, sent until the client leaves, the stub is cleared or it stops:
  bool endless = false;  // chunked: the body, then "a" without end
  int trickle_ms = 0;    // the body one byte at a time, this long apart (chunked)
};

struct StubRequest {
  std::string method;
  std::string target;  // path and query
  StubHeaders headers;
  std::string body;

  // The first header of that name (any case), or nothing.
  const std::string* header(std::string_view name) const;
};

// Listens on 127.0.0.1 at a free port until destroyed. A path without an answer gets 404.
class HttpsStub {
 public:
  explicit HttpsStub(const Identity& identity);
  HttpsStub(const HttpsStub&) = delete;
  HttpsStub& operator=(const HttpsStub&) = delete;
  ~HttpsStub();

  int port() const { return port_; }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }

  void answer(std::string target, StubAnswer answer);
  // Called with every request as it comes, before its answer is looked up.
  void on_request(std::function<void(const StubRequest&)> listener);
  std::vector<StubRequest> requests() const;
  void clear();  // answers and requests; bodies still coming end

  // Requests to `target` being answered now: from their arrival until their answer has gone
  // out, the client left or the stub gave up on it.
  std::size_t in_flight(std::string_view target) const;
  // Waits until at least `count` of them are being answered at once; false after `limit`.
  bool wait_in_flight(std::string_view target, std::size_t count,
                      std::chrono::milliseconds limit) const;

 private:
  StubAnswer find(const std::string& target) const;

  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  unsigned long generation_ = 0;  // one more at each clear
  std::map<std::string, StubAnswer> answers_;
  std::vector<StubRequest> requests_;
  std::map<std::string, std::size_t, std::less<>> in_flight_;
  mutable std::condition_variable in_flight_cv_;
  std::function<void(const StubRequest&)> listener_;
};

}  // namespace lumivane::testing
