#include "src/commands/dispatch.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/runtime/tasks.hpp"
#include "src/commands/table.hpp"
#include "src/commands/texts.hpp"

namespace lumivane::commands {
namespace {

// Identification overlays show a card and nothing else: of the commands only the platform
// information is theirs.
bool refused_for_window(std::string_view window, std::string_view command) {
  return window.starts_with("ident-") && command != "platform_info";
}

std::string refusal_text(std::string_view command) {
  std::string text = "Command ";
  text.append(command);
  text.append(" is not allowed from an identification window");
  return text;
}

// Runs the body and answers the call with its outcome; an exception becomes a failure.
void run(const Row& row, shell::Call& call) {
  std::string failure;
  try {
    const Context context{*call.app, row.name, call.args, call.window};
    auto outcome = row.body(context);
    if (outcome) {
      call.reply.succeed(std::move(*outcome));
    } else {
      call.reply.fail(std::move(outcome.error()));
    }
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = texts::unknown_exception;
  }
  std::fprintf(stderr, "command %.*s threw: %s\n", static_cast<int>(row.name.size()),
               row.name.data(), failure.c_str());
  call.reply.fail(std::string(texts::internal_error) + failure);
}

}  // namespace

bool invoke_handler(shell::Call& call) {
  const Row* row = find_command(call.name);
  if (row == nullptr) return false;
  dispatch(*row, call);
  return true;
}

void dispatch(const Row& row_ref, shell::Call& call) {
  const Row* row = &row_ref;
  if (refused_for_window(call.window, row->name)) {
    call.reply.fail(refusal_text(row->name));
    return;
  }
  if (call.app == nullptr) {  // a shell that forgot its handle: answer rather than crash
    call.reply.fail(std::string(texts::no_application));
    return;
  }
  if (row->kind == Kind::at_once) {
    run(*row, call);
    return;
  }
  // Shared so that, when no thread takes the work, the call is still here to be answered.
  auto owned = std::make_shared<shell::Call>(std::move(call));
  auto work = [row, owned] { run(*row, *owned); };
  // Each network command has a lane of its own: checks held by a stalling service never keep
  // a review waiting.
  const bool started = row->kind == Kind::network
                           ? runtime::spawn_blocking(row->name, std::move(work))
                           : runtime::spawn_task(std::move(work));
  if (!started) {
    std::string text(texts::not_started);
    text.append(row->name);
    owned->reply.fail(std::move(text));
  }
}

}  // namespace lumivane::commands
