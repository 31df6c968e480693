// Decoding a command's arguments by key, with the texts the page receives on a failure.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/json/record_read.hpp"
#include "src/commands/table.hpp"

namespace lumivane::commands {

// The member under `key`; nullptr when absent, and for every key when the arguments are not an
// object.
const nlohmann::json* find_arg(const Context& call, std::string_view key);

// "invalid args `k` for command `c`: command c missing required key k".
std::string missing_arg(const Context& call, std::string_view key);

// "invalid args `k` for command `c`: " followed by the cause.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause);

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// The argument under `key` as a `T`:
//   nlohmann::json     any value, null included, passed on unchanged
//   std::optional<V>   absent and null are both none; otherwise read as V
//   anything else      what the record engine reads (json/record_read.hpp): booleans, u8, u32,
//                      i32, f32 (any number, to the nearest single-precision value), f64,
//                      strings, vectors, maps and records, with the engine's texts
// A required key that is absent fails with the missing-key text; a value the type refuses with
// the same lead-in followed by the reader's message.
template <class T>
std::expected<T, std::string> read_arg(const Context& call, std::string_view key) {
  const nlohmann::json* value = find_arg(call, key);
  if constexpr (detail::IsOptional<T>::value) {
    if (value == nullptr || value->is_null()) return T();
  } else {
    if (value == nullptr) return std::unexpected(missing_arg(call, key));
  }
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return *value;
  } else {
    auto read = json::read_value<T>(*value);
    if (!read) return std::unexpected(invalid_args(call.command, key, read.error()));
    return read;
  }
}

}  // namespace lumivane::commands
