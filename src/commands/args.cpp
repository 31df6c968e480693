#include "src/commands/args.hpp"

#include "foundation/json/value.hpp"
#include "src/store/settings_commands.hpp"

namespace lumivane::commands {
namespace {

// The member under `key`, or nullptr when absent (or when the arguments are not an object).
const nlohmann::json* member(const Context& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  const auto& object = call.args.get_ref<const nlohmann::json::object_t&>();
  auto it = object.find(key);
  return it == object.end() ? nullptr : &it->second;
}

std::string missing(const Context& call, std::string_view key) {
  std::string cause = "command ";
  cause.append(call.command);
  cause.append(" missing required key ");
  cause.append(key);
  return invalid_args(call.command, key, cause);
}

// Reads a required member with `read`, wrapping either failure in the argument lead-in.
template <class Read>
auto required(const Context& call, std::string_view key, Read read)
    -> decltype(read(std::declval<const nlohmann::json&>())) {
  const auto* value = member(call, key);
  if (value == nullptr) return std::unexpected(missing(call, key));
  auto result = read(*value);
  if (!result) return std::unexpected(invalid_args(call.command, key, result.error()));
  return result;
}

}  // namespace

std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause) {
  std::string text = "invalid args `";
  text.append(key);
  text.append("` for command `");
  text.append(command);
  text.append("`: ");
  text.append(cause);
  return text;
}

std::expected<std::string, std::string> text_arg(const Context& call, std::string_view key) {
  return required(call, key, json::read_string);
}

std::expected<std::optional<std::string>, std::string> optional_text_arg(const Context& call,
                                                                         std::string_view key) {
  const auto* value = member(call, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  auto text = json::read_string(*value);
  if (!text) return std::unexpected(invalid_args(call.command, key, text.error()));
  return std::optional<std::string>(std::move(*text));
}

std::expected<bool, std::string> bool_arg(const Context& call, std::string_view key) {
  return required(call, key, json::read_bool);
}

std::expected<std::uint8_t, std::string> u8_arg(const Context& call, std::string_view key) {
  return required(call, key, json::read_u8);
}

std::expected<float, std::string> f32_arg(const Context& call, std::string_view key) {
  return required(call, key, json::read_f32);
}

std::expected<nlohmann::json, std::string> json_arg(const Context& call, std::string_view key) {
  return required(call, key, [](const nlohmann::json& value) {
    return std::expected<nlohmann::json, std::string>(value);
  });
}

std::expected<Zone, std::string> zone_arg(const Context& call, std::string_view key) {
  return required(call, key, read_zone);
}

std::expected<Settings, std::string> settings_arg(const Context& call, std::string_view key) {
  return required(call, key, read_settings_argument);
}

}  // namespace lumivane::commands
