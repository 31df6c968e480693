/*
 * Looks up command arguments by key and builds the failure texts read_arg returns. missing_arg
 * builds its cause from the command and key, then wraps it through invalid_args.
 */
#include "src/commands/args.hpp"

namespace lumivane::commands {

const nlohmann::json* find_arg(const Context& call, std::string_view key) {
  // Arrays, null and scalars give nullptr for every key, so a required key then reads as missing.
  if (!call.args.is_object()) return nullptr;
  const auto& object = call.args.get_ref<const nlohmann::json::object_t&>();
  auto it = object.find(key);
  return it == object.end() ? nullptr : &it->second;
}

std::string missing_arg(const Context& call, std::string_view key) {
  std::string cause = "command ";
  cause.append(call.command);
  cause.append(" missing required key ");
  cause.append(key);
  return invalid_args(call.command, key, cause);
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause) {
  std::string text = "invalid args `";
  text.append(key);
  text.append("` for command `");
  text.append(command);
  text.append("`: ");
  text.append(cause);
  return text;
}

}  // namespace lumivane::commands
