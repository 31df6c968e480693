// The command table: one row per command, supplied by the feature that owns the command.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "foundation/shell/shell.hpp"

namespace lumivane::commands {

// A body's answer: a compact JSON text on success, a message on failure.
using Outcome = std::expected<std::string, std::string>;

enum class Kind {
  at_once,  // runs on the thread that delivered the call (the main thread)
  task,     // runs on the runtime's worker pool
  network,  // a task whose blocking network work runs on the pool for blocking work
};

// What a body sees of its call.
struct Context {
  shell::App& app;
  std::string_view command;
  const nlohmann::json& args;
  std::string_view window;
};

using Body = Outcome (*)(const Context&);

inline constexpr std::size_t shortest_name = 8;
inline constexpr std::size_t longest_name = 22;

// Lower-case ASCII words joined by "_", 8 to 22 bytes.
constexpr bool valid_name(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return false;
  for (const char c : name) {
    if ((c < 'a' || c > 'z') && c != '_') return false;
  }
  return true;
}

namespace detail {
// Never defined: a row reaching it does not compile, and the message names the fault.
void command_name_is_lower_case_words_of_8_to_22_bytes();
}  // namespace detail

struct Row {
  // A row is made while the program is built, so a malformed name stops the build.
  consteval Row(std::string_view row_name, Kind row_kind, Body row_body)
      : name(row_name), kind(row_kind), body(row_body) {
    if (!valid_name(name)) detail::command_name_is_lower_case_words_of_8_to_22_bytes();
  }

  std::string_view name;
  Kind kind;
  Body body;
};

// A feature's rows. The application lists every feature's function in one place and installs
// the list before the first call (src/app/compose.cpp).
using RowSource = std::span<const Row> (*)();

// Builds the table from `sources`. Only the first call counts; a name given by two rows, or a row
// without a body, stops the program at once, since it is a fault of the build itself.
void install_command_table(std::span<const RowSource> sources);

// Every installed row, sorted by name length, then bytes; empty before installation.
std::span<const Row* const> all_rows();

// The row named exactly `name`, or nullptr (always before installation). Looks at names of
// that length only; allocates nothing.
const Row* find_command(std::string_view name);

// "null", the answer of a body with nothing to say.
inline Outcome null_answer() { return std::string("null"); }

}  // namespace lumivane::commands
