/*
 * Turns an argument text into an nlohmann::json value by walking a TextReader. parse_arguments
 * asks for the first value's kind, build fills scalars at once and recurses into objects and
 * arrays, and finish runs last. Every error from the reader comes back unchanged as the unexpected
 * text.
 */
#include "foundation/json/parse.hpp"

#include "foundation/json/text_reader.hpp"

namespace lumivane::json {

namespace {

// Builds the value the reader stands on; depth is bounded, so recursion is too.
std::expected<void, std::string> build(TextReader& reader, Kind kind, nlohmann::json& out,
                                       int depth) {
  switch (kind) {
    case Kind::null:
      out = nullptr;
      return {};
    case Kind::boolean:
      out = reader.boolean();
      return {};
    case Kind::integer:
      out = reader.integer();
      return {};
    case Kind::unsigned_integer:
      out = reader.unsigned_integer();
      return {};
    case Kind::floating:
      out = reader.floating();
      return {};
    case Kind::string:
      out = std::move(reader.string());
      return {};
    case Kind::object:
    case Kind::array:
      break;
  }
  // The top value is at depth 0, so 128 nested containers are read and a 129th is refused before
  // it is entered.
  if (depth >= max_depth) return reader.fail("recursion limit exceeded");
  const bool object = kind == Kind::object;
  // Set before the loop, so an empty {} or [] still yields an empty object or array instead of
  // null.
  out = object ? nlohmann::json::object() : nlohmann::json::array();
  while (true) {
    auto more = object ? reader.next_key() : reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // A false value means the reader reached the container's closing bracket.
    if (!*more) return {};
    // A repeated key keeps its last value.
    nlohmann::json& slot = object ? out[reader.key()] : out.emplace_back();
    auto inner = reader.begin_value();
    if (!inner) return std::unexpected(std::move(inner.error()));
    if (auto built = build(reader, *inner, slot, depth + 1); !built) return built;
  }
}

}  // namespace

std::expected<nlohmann::json, std::string> parse_arguments(std::string_view text) {
  TextReader reader(text);
  auto kind = reader.begin_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  nlohmann::json value;
  if (auto built = build(reader, *kind, value, 0); !built) {
    return std::unexpected(std::move(built.error()));
  }
  // Checked only after a successful build, so an error inside the value is reported first.
  if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
  return value;
}

}  // namespace lumivane::json
