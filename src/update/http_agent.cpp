#include "src/update/http_agent.hpp"

#include <curl/curl.h>

#include <memory>
#include <utility>

#include "foundation/json/parse.hpp"
#include "src/update/ca_roots.hpp"

#ifndef LUMIVANE_SERVICE_BASE
#error "the build names the service's base address (LUMIVANE_SERVICE_BASE)"
#endif

namespace lumivane::update {
namespace {

constexpr const char* user_agent = "Lumivane/1.3.1 (Windows)";
constexpr long connect_timeout_ms = 10'000;
constexpr long redirects_followed = 4;  // the fifth redirect in a row fails

std::optional<TestService>& test_service() {
  static auto* service = new std::optional<TestService>();  // never destroyed
  return *service;
}

// Built on first use and never released: every request shares its roots and headers.
struct Agent {
  std::string roots;  // PEM, handed to each request as a blob
  curl_slist* headers = nullptr;
  long data_wait_seconds = 30;
};

const Agent& http_agent() {
  static const Agent* agent = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* built = new Agent();
    for (std::string_view piece : built_in_roots()) built->roots.append(piece);
    if (const auto& test = test_service()) {
      built->roots.append("\n").append(test->extra_root_pem);
      built->data_wait_seconds = static_cast<long>(test->data_wait.count());
    }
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

// What the answer has shown so far: the status of the header block being read, and whether
// the final answer's headers (not a followed redirect's) have all arrived.
struct Progress {
  long status = 0;
  bool location = false;
  bool final_headers = false;
  std::string body;
};

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const auto space = line.find(' ');
    long status = 0;
    for (std::size_t i = space + 1; space != std::string_view::npos && i < line.size(); ++i) {
      if (line[i] < '0' || line[i] > '9') break;
      status = status * 10 + (line[i] - '0');
    }
    progress = {status, false, false, std::move(progress.body)};
  } else if (line == "\r\n" || line == "\n") {
    const bool redirect = progress.status >= 300 && progress.status <= 399 && progress.location;
    progress.final_headers = progress.status >= 200 && !redirect;
  } else if (starts_with_ci(line, "location:")) {
    progress.location = true;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Progress*>(user)->body.append(data, size * count);
  return size * count;
}

HttpOutcome perform(std::string_view url, const std::string* post_body,
                    std::string_view content_type) {
  const Agent& agent = http_agent();
  const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(HttpFailure{0, curl_easy_strerror(CURLE_OUT_OF_MEMORY)});
  CURL* curl = handle.get();
  const std::string target(url);
  char error[CURL_ERROR_SIZE] = {};
  Progress progress;
  curl_blob roots{const_cast<char*>(agent.roots.data()), agent.roots.size(), CURL_BLOB_NOCOPY};

  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
  // No limit on a whole request: a wait for data longer than this fails it.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, agent.data_wait_seconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
  // https only, redirects included; a redirected POST stays a POST.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, redirects_followed);
  curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  // An empty proxy: always direct, and no proxy variable is read.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  // Only the built-in roots: no CA file, no CA folder.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // A status of 400 or more ends the transfer before its body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &progress);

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
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, agent.headers);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_OK) return HttpResponse{status, std::move(progress.body), std::nullopt};
  if (code == CURLE_HTTP_RETURNED_ERROR) return std::unexpected(HttpFailure{status, {}});
  std::string description = error[0] != '\0' ? error : curl_easy_strerror(code);
  while (!description.empty() && (description.back() == '\n' || description.back() == ' ')) {
    description.pop_back();
  }
  // The final answer's headers came, then its body stopped: a failure of the body alone.
  if (progress.final_headers && progress.status < 400) {
    return HttpResponse{progress.status, std::move(progress.body), std::move(description)};
  }
  return std::unexpected(HttpFailure{0, std::move(description)});
}

}  // namespace

HttpOutcome http_get(std::string_view url) { return perform(url, nullptr, {}); }

HttpOutcome http_post(std::string_view url, std::string_view content_type, std::string body) {
  return perform(url, &body, content_type);
}

std::string http_error_text(const HttpFailure& failure) {
  if (failure.status != 0) return "Le serveur a répondu " + std::to_string(failure.status);
  return "Connexion impossible : " + failure.description;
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
