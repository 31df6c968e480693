// Reviews and suggestions: form-encoded POSTs to the service's reviews endpoint, and the device
// identifier a review carries.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane::update {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// The application/x-www-form-urlencoded body of the pairs, in their order.
std::string encode_form(const FormPairs& pairs);

// POSTs the encoded pairs. A failed request answers its failure text; otherwise the body read
// as JSON, or null when it is not JSON.
std::expected<nlohmann::json, std::string> post_form(std::string_view url, const FormPairs& pairs);

// The service base and "/api/apps/lumivane/reviews".
std::string reviews_url();

// The IOPlatformUUID value of an `ioreg -rd1 -c IOPlatformExpertDevice` listing, "" without one.
std::string platform_uuid_of(std::string_view listing);
// The first 16 bytes of SHA-256("be.quenmark.lumivane:" + uuid), lower-case hexadecimal.
std::string device_id_of(std::string_view uuid);
// Runs `ioreg` afresh each time; an `ioreg` that fails counts as an empty UUID.
std::string device_id();

std::expected<void, std::string> send_review_task(std::uint8_t rating, std::string_view comment,
                                                  bool publish, std::string_view name,
                                                  std::string_view email);
std::expected<void, std::string> send_suggestion_task(std::string_view text, std::string_view name,
                                                      std::string_view email);

}  // namespace lumivane::update
