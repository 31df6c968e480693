/*
 * Builds and posts the feedback forms. Reviews and suggestions become name/value pairs;
 * encode_form encodes them as application/x-www-form-urlencoded, and post_form sends them with
 * http_post to the reviews endpoint, answering the JSON body or null. A review also carries a
 * device id: the platform UUID is taken from ioreg's listing, hashed with a fixed prefix by
 * SHA-256 and cut to 32 hex digits. A suggestion is trimmed, length-checked and sent with a fixed
 * rating and no device id.
 */
#include "src/update/feedback.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "config/identity.hpp"
#include "foundation/process/runner.hpp"
#include "foundation/support/utf8.hpp"
#include "src/update/http_agent.hpp"
#include "src/update/texts.hpp"

namespace lumivane::update {
namespace {

constexpr std::string_view app_name = "lumivane";
constexpr std::size_t idea_min_bytes = 5;
constexpr std::size_t idea_max_scalars = 970;

// The characters that form encoding leaves as they are; every other byte, UTF-8 bytes included, is
// escaped.
bool kept_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (kept_as_is(c)) {
      out.push_back(ch);
    } else if (c == ' ') {
      // For example, "a b/é" becomes "a+b%2F%C3%A9".
      out.push_back('+');
    } else {
      out.push_back('%');
      // High nibble first, then low, in upper-case hex: '/' (0x2F) gives "%2F".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0x0F]);
    }
  }
}

// The first `count` scalar values of valid UTF-8 text: continuation bytes never start one.
std::string_view first_scalars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only lead bytes are counted. The text is cut just before the lead byte of the scalar
    // numbered count: "héllo" with count 2 has leads at bytes 0, 1 and 3, giving "hé" (3 bytes).
    // Text with count scalars or fewer comes back whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) {
      return text.substr(0, i);
    }
  }
  return text;
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

std::expected<void, std::string> send_form(const FormPairs& pairs) {
  auto sent = post_form(reviews_url(), pairs);
  // Any JSON answer, null included, counts as sent.
  if (!sent) return std::unexpected(std::move(sent.error()));
  return {};
}

}  // namespace

std::string encode_form(const FormPairs& pairs) {
  std::string body;
  for (const auto& [name, value] : pairs) {
    if (!body.empty()) body.push_back('&');
    append_encoded(body, name);
    body.push_back('=');
    append_encoded(body, value);
  }
  return body;
}

std::expected<nlohmann::json, std::string> post_form(std::string_view url, const FormPairs& pairs) {
  auto answer = http_post(url, "application/x-www-form-urlencoded", encode_form(pairs));
  if (!answer) return std::unexpected(http_error_text(answer.error()));
  auto body = read_json_body(*answer);
  // A reply body that read_json_body cannot read gives JSON null rather than a failure.
  return body ? std::move(*body) : nlohmann::json(nullptr);
}

std::string reviews_url() { return std::string(service_base()) + "/api/apps/lumivane/reviews"; }

std::string platform_uuid_of(std::string_view listing) {
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Lines without the key are skipped; only the first matching line is used.
    if (line.find("IOPlatformUUID") == std::string_view::npos) continue;
    std::size_t start = 0;
    // For the line "IOPlatformUUID" = "ABC", the third quote opens the value and the text up to
    // the next quote, ABC, is returned. Fewer than three quotes answers an empty string; with no
    // fourth quote, the rest of the line is returned.
    for (int quote = 0; quote < 3; ++quote) {
      const std::size_t at = line.find('"', start);
      if (at == std::string_view::npos) return {};
      start = at + 1;
    }
    return std::string(line.substr(start, line.find('"', start) - start));
  }
  return {};
}

std::string device_id_of(std::string_view uuid) {
  const std::string input = "be.quenmark.lumivane:" + std::string(uuid);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha256(), nullptr);
  constexpr std::string_view hex = "0123456789abcdef";
  std::string id;
  // Only the first 16 of the 32 digest bytes are kept, giving 32 lowercase hex characters.
  for (std::size_t i = 0; i < 16; ++i) {
    id.push_back(hex[digest[i] >> 4]);
    id.push_back(hex[digest[i] & 0x0F]);
  }
  return id;
}

std::string device_id() {
  const auto listing = run_program("ioreg", {"-rd1", "-c", "IOPlatformExpertDevice"});
  // When ioreg fails or lists no UUID, the hash is still computed, over the prefix alone, so every
  // such run yields the same id.
  return device_id_of(listing ? platform_uuid_of(*listing) : std::string());
}

std::expected<void, std::string> send_review_task(std::uint8_t rating, std::string_view comment,
                                                  bool publish, std::string_view name,
                                                  std::string_view email) {
  // 0 becomes 1 and anything above 5 becomes 5: ratings 0, 3 and 9 are sent as "1", "3" and "5".
  const int digit = rating == 0 ? 1 : std::min<int>(rating, 5);
  return send_form({
      {"app", std::string(app_name)},
      {"rating", std::to_string(digit)},
      {"comment", trimmed(comment)},
      {"publish", publish ? "true" : "false"},
      {"name", trimmed(name)},
      {"email", trimmed(email)},
      {"locale", "fr"},
      {"platform", "windows"},
      {"version", std::string(identity::version)},
      {"deviceId", device_id()},
  });
}

std::expected<void, std::string> send_suggestion_task(std::string_view text, std::string_view name,
                                                      std::string_view email) {
  const std::string_view idea = trim_white_space(text);
  // The limit is in bytes after trimming: "  abcd  " (4 bytes) is refused, while "abcde" passes.
  if (idea.size() < idea_min_bytes) return std::unexpected(std::string(texts::short_idea));
  // A suggestion travels as an unpublished review with a fixed rating of 3. Its comment is the
  // idea prefix plus at most 970 scalars of the idea, and no deviceId is sent.
  return send_form({
      {"app", std::string(app_name)},
      {"rating", "3"},
      {"comment",
       std::string(texts::idea_prefix) + std::string(first_scalars(idea, idea_max_scalars))},
      {"publish", "false"},
      {"name", trimmed(name)},
      {"email", trimmed(email)},
      {"locale", "fr"},
      {"platform", "windows"},
      {"version", std::string(identity::version)},
  });
}

}  // namespace lumivane::update
