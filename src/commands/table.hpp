// The command table: one row per command, supplied by the folder that owns the command.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell/shell.hpp"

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

struct Row {
  std::string_view name;  // lower-case ASCII words joined by "_", 8 to 22 bytes
  Kind kind;
  Body body;
};

// Each folder that owns commands exposes its rows from a header named command_rows.hpp:
//   src/app/command_rows.hpp           lumivane::app::command_rows()
//   src/mac/wm/command_rows.hpp        lumivane::wm::command_rows()
//   src/mac/displays/command_rows.hpp  lumivane::displays::command_rows()
//   src/mac/commands/command_rows.hpp  lumivane::system::command_rows()
//   src/update/command_rows.hpp        lumivane::update::command_rows()
// each declaring `std::span<const commands::Row> command_rows();`. The build joins the rows of
// the folders that have that header; a folder without it has no commands yet.

// Every row of the program, in no particular order.
std::span<const Row* const> all_rows();

// The row named exactly `name`, or nullptr. Looks at names of that length only; allocates
// nothing.
const Row* find_command(std::string_view name);

// "null", the answer of a body with nothing to say.
inline Outcome null_answer() { return std::string("null"); }

}  // namespace lumivane::commands
