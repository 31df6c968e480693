#include "src/update/http_agent.hpp"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/identity.hpp"
#include "foundation/json/parse.hpp"
#include "src/update/ca_roots.hpp"
#include "src/update/texts.hpp"

#ifndef LUMIVANE_SERVICE_BASE
#error "the build names the service's base address (LUMIVANE_SERVICE_BASE)"
#endif

namespace lumivane::update {
namespace {

constexpr long connect_timeout_ms = 10'000;
constexpr int redirects_followed = 4;  // the fifth redirect in a row fails

using Clock = std::chrono::steady_clock;

std::optional<TestService>& test_service() {
  static auto* service = new std::optional<TestService>();  // never destroyed
  return *service;
}

// Built on first use and never released: every request shares its roots and headers.
struct Agent {
  // Read once: reading the whole bundle again for each connection made a burst of requests
  // slow enough to miss the connection time-out.
  X509_STORE* roots = nullptr;
  // The Windows edition's words on every platform.
  std::string user_agent = "Lumivane/" + std::string(identity::version) + " (Windows)";
  curl_slist* headers = nullptr;
  std::chrono::milliseconds data_wait{30'000};
};

// The certificates of a PEM text as a trust store, flagged as libcurl flags its own.
X509_STORE* read_roots(const std::string& pem) {
  X509_STORE* store = X509_STORE_new();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (store == nullptr || bio == nullptr) {
    BIO_free(bio);
    return store;  // trusts nothing: every request fails its TLS check
  }
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the text reads as an error
  BIO_free(bio);
  X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

const Agent& http_agent() {
  static const Agent* agent = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* built = new Agent();
    std::string pem;
    for (std::string_view piece : built_in_roots()) pem.append(piece).append("\n");
    if (const auto& test = test_service()) {
      pem.append(test->extra_root_pem);
      built->data_wait = test->data_wait;
    }
    built->roots = read_roots(pem);
    built->headers = curl_slist_append(nullptr, "Accept: */*");
    built->headers = curl_slist_append(built->headers, "Expect:");  // no 100-continue round
    return built;
  }();
  return *agent;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// Why a callback stopped the transfer. The callbacks record it and return an error: nothing
// may unwind through libcurl, and nothing is allocated on the way out.
enum class Stop { none, too_large, too_slow, no_memory };

// What one exchange has shown so far: the status of the header block being read, its Location,
// whether the final answer's headers have all arrived, and when data last came.
struct Progress {
  long status = 0;
  std::optional<std::string> location;
  bool final_headers = false;
  bool redirect = false;  // a followed redirect's headers are complete: its body is not read
  std::string body;
  std::chrono::milliseconds data_wait{};
  bool sent = false;  // the request is on its way: the connection's own time-out is over
  Clock::time_point last_data{};
  curl_off_t uploaded = 0;
  Stop stop = Stop::none;
};

std::string stop_text(const Progress& progress) {
  switch (progress.stop) {
    case Stop::too_large:
      return std::string(body_too_large);
    case Stop::too_slow:
      return "Operation too slow: nothing received for " +
             std::to_string(progress.data_wait.count()) + " milliseconds";
    case Stop::no_memory:
    case Stop::none:
      break;
  }
  return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  const std::string_view line(data, size * count);
  try {
    progress.last_data = Clock::now();
    if (progress.final_headers) return size * count;  // trailers change nothing
    if (line.starts_with("HTTP/")) {
      const auto space = line.find(' ');
      long status = 0;
      for (std::size_t i = space + 1; space != std::string_view::npos && i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9' || status > 999) break;
        status = status * 10 + (line[i] - '0');
      }
      progress.status = status;
      progress.location.reset();
      progress.final_headers = false;
    } else if (line == "\r\n" || line == "\n") {
      // Only 300 to 398 with a Location redirects; any other answer from 200 up is final.
      progress.redirect = progress.status >= 300 && progress.status <= 398 && progress.location;
      progress.final_headers = progress.status >= 200 && !progress.redirect;
      if (progress.redirect) return 0;  // its body is of no use
    } else if (starts_with_ci(line, "location:")) {
      progress.location = std::string(trimmed(line.substr(9)));
    }
    return size * count;
  } catch (...) {
    progress.stop = Stop::no_memory;
    return 0;
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  const std::size_t length = size * count;
  progress.last_data = Clock::now();
  if (length > body_cap - progress.body.size()) {
    progress.stop = Stop::too_large;
    return CURL_WRITEFUNC_ERROR;
  }
  try {
    progress.body.append(data, length);
    return length;
  } catch (...) {
    progress.stop = Stop::no_memory;
    return CURL_WRITEFUNC_ERROR;
  }
}

// The wait for data runs from the request's start and from each piece that arrives (a header
// line, body bytes, request bytes sent); the connection has a time-out of its own.
int on_request_start(void* user, char*, char*, int, int) {
  auto& progress = *static_cast<Progress*>(user);
  progress.sent = true;
  progress.last_data = Clock::now();
  return CURL_PREREQFUNC_OK;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& progress = *static_cast<Progress*>(user);
  if (!progress.sent) return 0;
  const auto now = Clock::now();
  if (uploaded != progress.uploaded) {
    progress.uploaded = uploaded;
    progress.last_data = now;
  }
  if (now - progress.last_data <= progress.data_wait) return 0;
  progress.stop = Stop::too_slow;
  return 1;
}

CURLcode use_roots(CURL*, void* context, void* roots) {
  // The store is shared, never changed after it was read, and counted by each context.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(roots));
  return CURLE_OK;
}

std::string description_of(CURLcode code, const char* error) {
  std::string description = error[0] != '\0' ? error : curl_easy_strerror(code);
  while (!description.empty() && (description.back() == '\n' || description.back() == ' ')) {
    description.pop_back();
  }
  return description;
}

// The Location of an answer from `base`, made absolute; nothing when it is no URL at all.
std::optional<std::string> resolve(const std::string& base, const std::string& location) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, TextDeleter> owned(text);
  return std::string(text);
}

HttpOutcome perform(std::string_view url, const std::string* post_body,
                    std::string_view content_type) {
  const Agent& agent = http_agent();
  const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(HttpFailure{0, curl_easy_strerror(CURLE_OUT_OF_MEMORY)});
  CURL* curl = handle.get();
  std::string target(url);
  char error[CURL_ERROR_SIZE] = {};
  Progress progress;

  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
  // No limit on a whole request; the wait for data is watched by the progress callback.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &on_request_start);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.user_agent.c_str());
  // https only, redirects included. Redirects are followed here, not by libcurl, which would
  // also follow a 399.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy: always direct, and no proxy variable is read.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  // Only the built-in roots: no CA file, no CA folder; the agent's store replaces the
  // connection's own.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &use_roots);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, agent.roots);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // A status of 400 or more ends the transfer before its body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &progress);

  const auto send_get = [&] {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, agent.headers);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  };
  std::unique_ptr<curl_slist, ListDeleter> headers;
  if (post_body) {
    curl_slist* list = nullptr;
    for (const curl_slist* item = agent.headers; item; item = item->next) {
      list = curl_slist_append(list, item->data);
    }
    list = curl_slist_append(list, ("Content-Type: " + std::string(content_type)).c_str());
    headers.reset(list);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  } else {
    send_get();
  }

  for (int redirects = 0;; ++redirects) {
    progress = Progress{};
    progress.data_wait = agent.data_wait;
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    const CURLcode code = curl_easy_perform(curl);
    if (progress.redirect && progress.stop == Stop::none) {
      if (redirects == redirects_followed) {
        return std::unexpected(HttpFailure{
            0, "Maximum (" + std::to_string(redirects_followed) + ") redirects followed"});
      }
      auto next = resolve(target, *progress.location);
      if (!next) {
        return std::unexpected(
            HttpFailure{0, "Malformed redirect location: " + *progress.location});
      }
      target = std::move(*next);
      // As the web does: 301, 302 and 303 go on as a GET, so a form's fields go only where
      // they were sent; 307 and 308 (and the rarer codes) repeat the request as it was.
      if (progress.status == 301 || progress.status == 302 || progress.status == 303) send_get();
      continue;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK) return HttpResponse{status, std::move(progress.body), std::nullopt};
    if (code == CURLE_HTTP_RETURNED_ERROR) return std::unexpected(HttpFailure{status, {}});
    std::string description =
        progress.stop != Stop::none ? stop_text(progress) : description_of(code, error);
    // The final answer's headers came, then its body failed: a failure of the body alone.
    if (progress.final_headers && progress.status < 400) {
      return HttpResponse{progress.status, {}, std::move(description)};
    }
    return std::unexpected(HttpFailure{0, std::move(description)});
  }
}

}  // namespace

HttpOutcome http_get(std::string_view url) { return perform(url, nullptr, {}); }

HttpOutcome http_post(std::string_view url, std::string_view content_type, std::string body) {
  return perform(url, &body, content_type);
}

std::string http_error_text(const HttpFailure& failure) {
  if (failure.status != 0) {
    return std::string(texts::server_answered) + std::to_string(failure.status);
  }
  return std::string(texts::no_connection) + failure.description;
}

std::expected<nlohmann::json, std::string> read_json_body(const HttpResponse& response) {
  if (response.body_failure) return std::unexpected(*response.body_failure);
  auto value = json::parse_arguments(response.body);
  if (!value) return std::unexpected(std::string(json_lead_in) + value.error());
  return value;
}

std::string_view service_base() {
  if (const auto& test = test_service()) return test->base;
  return LUMIVANE_SERVICE_BASE;
}

void use_test_service(TestService service) { test_service() = std::move(service); }

}  // namespace lumivane::update
