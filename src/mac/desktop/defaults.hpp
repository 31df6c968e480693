// The `defaults` tool, one preference a run, and the rules that read its output.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane::desktop {

// One `defaults read DOMAIN KEY`: its trimmed output, or a failure (the key is not set).
using DefaultsReader =
    std::function<std::expected<std::string, std::string>(std::string_view, std::string_view)>;

std::expected<std::string, std::string> defaults_read(std::string_view domain,
                                                      std::string_view key);

// `defaults write DOMAIN KEY FLAG VALUE`; the runner's failure text.
std::expected<void, std::string> defaults_write(std::string_view domain, std::string_view key,
                                                std::string_view flag, std::string value);

// `defaults delete DOMAIN KEY`; the outcome is ignored (the key may not be set).
void defaults_delete(std::string_view domain, std::string_view key);

// The bool rule: "true", "yes" or "1" in any ASCII case; anything else is false.
bool defaults_bool(std::string_view output);

// Truncated toward zero, saturating at the i64 range; NaN gives 0.
std::int64_t truncate_to_i64(double number);

}  // namespace lumivane::desktop
