// `defaults`: read, write and delete one key of a preference domain.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "foundation/support/utf8.hpp"
#include "platform/tools/common.hpp"

namespace lumivane::tools {
namespace {

constexpr std::string_view usage_text =
    "Command line interface to a user's defaults.\n"
    "Syntax:\n\n"
    "'defaults' [-currentHost | -host <hostname>] followed by one of the following:\n\n"
    "  read <domain> <key>                      shows defaults entry for key\n\n"
    "  write <domain> <key> <value>             writes domain default\n\n"
    "  delete <domain> <key>                    deletes the default\n\n"
    "<value> is one of:\n"
    "  <value_rep>\n"
    "  -string <string_value>\n"
    "  -int[eger] <integer_value>\n"
    "  -float  <floating-point_value>\n"
    "  -bool[ean] (true | false | yes | no)\n";

// The usage text goes to stderr as a failure.
Outcome usage() { return fail(std::string(usage_text)); }

// What `defaults read` prints for one value: booleans as 1 or 0, numbers in the shortest form,
// strings as they are.
std::string value_text(const machine::Document& value) {
  // A stored true prints "1", as defaults shows booleans.
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) return number_text(value.get<double>());
  if (value.is_string()) return value.get<std::string>();
  // Arrays, objects and null print as JSON text.
  return value.dump();
}

// Returns nullopt for an unknown type flag or for text that does not parse; -bool takes true, yes,
// false or no in any ASCII case.
std::optional<machine::Document> parse_value(std::string_view type, const std::string& text) {
  if (type == "-string") return machine::Document(text);
  if (type == "-bool" || type == "-boolean") {
    if (equals_ignoring_ascii_case(text, "true") || equals_ignoring_ascii_case(text, "yes"))
      return true;
    if (equals_ignoring_ascii_case(text, "false") || equals_ignoring_ascii_case(text, "no"))
      return false;
    return std::nullopt;
  }
  if (type == "-int" || type == "-integer") {
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be one in-range base-10 integer: "12x", an empty string or a value
    // beyond long long fail.
    if (text.empty() || *end != '\0' || errno == ERANGE) return std::nullopt;
    return machine::Document(static_cast<std::int64_t>(number));
  }
  if (type == "-float") {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // Infinite and NaN results are refused, so "1e400", which overflows to infinity, and "nan"
    // both fail.
    if (text.empty() || *end != '\0' || !std::isfinite(number)) return std::nullopt;
    return machine::Document(number);
  }
  return std::nullopt;
}

Outcome read(const std::string& domain, const std::string& key) {
  auto state = read_machine("defaults");
  if (state.failure) return *state.failure;
  // member returns nullptr at the first missing level, so a missing domain and a missing key give
  // the same message.
  const auto* value = member(member(member(state.doc.get(), "preferences"), domain), key);
  if (value != nullptr) return ok(value_text(*value) + "\n");
  return fail("\nThe domain/default pair of (" + domain + ", " + key + ") does not exist\n");
}

Outcome write(const std::string& domain, const std::string& key, machine::Document value) {
  if (auto failure = change_machine("defaults", [&](machine::Document& doc) {
        // operator[] creates the preferences and domain objects as needed and replaces any earlier
        // value of the key, whatever its type.
        doc["preferences"][domain][key] = std::move(value);
      })) {
    return *failure;
  }
  return ok();
}

Outcome remove(const std::string& domain, const std::string& key) {
  bool removed = false;
  if (auto failure = change_machine("defaults", [&](machine::Document& doc) {
        auto& preferences = doc["preferences"];
        if (preferences.contains(domain) && preferences[domain].is_object()) {
          // A missing domain, a domain that is not an object, or a missing key all leave removed
          // false and give the "Domain not found" failure.
          removed = preferences[domain].erase(key) > 0;
        }
      })) {
    return *failure;
  }
  if (!removed)
    return fail("\nDomain (" + domain + ") not found.\nDefaults have not been changed.\n");
  return ok();
}

}  // namespace

Outcome run_defaults(const Args& args) {
  if (args.size() == 3 && args[0] == "read") return read(args[1], args[2]);
  if (args.size() == 3 && args[0] == "delete") return remove(args[1], args[2]);
  // A bare fourth argument is stored as a string.
  if (args.size() == 4 && args[0] == "write") return write(args[1], args[2], args[3]);
  if (args.size() == 5 && args[0] == "write") {
    auto value = parse_value(args[3], args[4]);
    if (!value) {
      // A known-looking flag with text that does not parse gets the parse message; a fourth
      // argument that is not a flag gets the usage text.
      if (args[3].starts_with("-"))
        return fail("Could not parse: " + args[4] + ".  Try single-quoting it.\n");
      return usage();
    }
    return write(args[1], args[2], std::move(*value));
  }
  return usage();
}

}  // namespace lumivane::tools
