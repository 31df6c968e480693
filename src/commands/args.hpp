// Decoding a command's arguments by key, with the texts the page receives on a failure.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "src/commands/table.hpp"
#include "src/store/settings.hpp"
#include "src/store/zone.hpp"

namespace lumivane::commands {

// When the arguments are not an object every key is absent. A required key that is absent
// fails with "invalid args `k` for command `c`: command c missing required key k"; a value the
// type refuses with the same lead-in followed by the reader's message.
std::expected<std::string, std::string> text_arg(const Context& call, std::string_view key);
// Absent and null are both none.
std::expected<std::optional<std::string>, std::string> optional_text_arg(const Context& call,
                                                                         std::string_view key);
std::expected<bool, std::string> bool_arg(const Context& call, std::string_view key);
std::expected<std::uint8_t, std::string> u8_arg(const Context& call, std::string_view key);
// Any number, to the nearest single-precision value.
std::expected<float, std::string> f32_arg(const Context& call, std::string_view key);
// Any value, null included, passed on unchanged; only absence fails.
std::expected<nlohmann::json, std::string> json_arg(const Context& call, std::string_view key);
std::expected<Zone, std::string> zone_arg(const Context& call, std::string_view key);
std::expected<Settings, std::string> settings_arg(const Context& call, std::string_view key);

// "invalid args `k` for command `c`: " followed by the cause.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause);

template <class>
inline constexpr bool unsupported_argument = false;

// The reader above for a body's parameter type (see bind.hpp).
template <class T>
std::expected<T, std::string> read_arg(const Context& call, std::string_view key) {
  if constexpr (std::is_same_v<T, std::string>) {
    return text_arg(call, key);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return optional_text_arg(call, key);
  } else if constexpr (std::is_same_v<T, bool>) {
    return bool_arg(call, key);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return u8_arg(call, key);
  } else if constexpr (std::is_same_v<T, float>) {
    return f32_arg(call, key);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return json_arg(call, key);
  } else if constexpr (std::is_same_v<T, Zone>) {
    return zone_arg(call, key);
  } else if constexpr (std::is_same_v<T, Settings>) {
    return settings_arg(call, key);
  } else {
    static_assert(unsupported_argument<T>, "no reader for this argument type");
  }
}

}  // namespace lumivane::commands
