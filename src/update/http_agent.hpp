// The HTTP agent: the one client configuration every web request of the program goes through
// (the update check, the reviews and suggestions), on libcurl with OpenSSL. Also the service's
// base address and the hook that points test builds at a loopback service.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/record_read.hpp"

namespace lumivane::update {

// A failed request: a final status of 400 or more (its body never read), or, with status 0,
// the transport's failure (resolution, connection, TLS, time-out, too many redirects) in the
// client's own words.
struct HttpFailure {
  long status = 0;
  std::string description;
};

// A final answer below 400 (an unfollowed redirect included): its status and its body. When
// the body stopped coming after the headers (a time-out) or grew past `body_cap`,
// `body_failure` says why and the body is left empty.
struct HttpResponse {
  long status = 0;
  std::string body;
  std::optional<std::string> body_failure;
};

using HttpOutcome = std::expected<HttpResponse, HttpFailure>;

// Far above any manifest or form answer the service sends; a body beyond it is not read on.
inline constexpr std::size_t body_cap = std::size_t{4} << 20;
inline constexpr std::string_view body_too_large = "Response body larger than 4 MiB";

// A GET without a body. Blocks for the exchange; safe from any thread.
HttpOutcome http_get(std::string_view url);
// A POST of `body` as `content_type`. A redirect by 301, 302 or 303 goes on as a GET without
// the body or its type; 307, 308 (and the other codes followed) repeat the request as it was.
HttpOutcome http_post(std::string_view url, std::string_view content_type, std::string body);

// "Le serveur a répondu <status>" or "Connexion impossible : <description>".
std::string http_error_text(const HttpFailure& failure);

// "Failed to read JSON: " and the reader's message (with line and column); a body that
// stopped coming answers its own description, without the lead-in.
inline constexpr std::string_view json_lead_in = "Failed to read JSON: ";
std::expected<nlohmann::json, std::string> read_json_body(const HttpResponse& response);

// The body read into a record (json/record_read.hpp), with the same texts.
template <class T>
std::expected<T, std::string> read_json_body_as(const HttpResponse& response) {
  if (response.body_failure) return std::unexpected(*response.body_failure);
  auto value = json::read_text<T>(response.body);
  if (!value) return std::unexpected(std::string(json_lead_in) + value.error());
  return value;
}

// The web service's origin (https, no trailing slash): the build setting, or a test
// service's.
std::string_view service_base();

// Test builds only (lumivane-invoke, the automation build of the program): a loopback
// service, a root it is signed by, trusted besides the built-in ones, and a shorter wait for
// data. Must come before the first request; nothing in a release build calls it.
struct TestService {
  std::string base;
  std::string extra_root_pem;
  std::chrono::milliseconds data_wait{30'000};
};
void use_test_service(TestService service);

}  // namespace lumivane::update
