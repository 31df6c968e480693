// lumivane-invoke: runs commands through the real dispatcher on the fake shell, for tests.
//
//   lumivane-invoke [OPTIONS] [NAME JSON]...
//   lumivane-invoke [OPTIONS] < calls      (one call a line: "name" or "name <JSON>")
//
// Options: --window LABEL (the calling window, "main" by default); --service BASE (a loopback
// web service in place of the build's), --service-root PEM-FILE (a root trusted besides the
// built-in ones), --data-wait SECONDS (the agent's wait for data).
//
// Prints one line per answer, in input order: "ok <compact JSON>" or "err <JSON string>", and
// one line per event as it is sent: "event <name> <compact JSON>". At the end of the input it
// runs the exit work (keep-awake off, pending settings written) and exits 0.
// LUMIVANE_MAIN_THREAD_WAIT_MS, when set, replaces the 3 s main-thread wait (tests only);
// LUMIVANE_INVOKE_PEAK_FILE, when set, names a file that gets its peak memory in KiB at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json/parse.hpp"
#include "foundation/json/writer.hpp"
#include "foundation/runtime/main_thread.hpp"
#include "foundation/support/utf8.hpp"
#include "platform/mac/attach.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/app/compose.hpp"
#include "src/commands/dispatch.hpp"
#include "src/store/store.hpp"
#include "src/update/http_agent.hpp"

namespace {

using lumivane::shell::FakeApp;

std::mutex output_mutex;

void print_line(std::string_view line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct Input {
  std::string name;
  std::string json;  // empty: {}
};

// "name" or "name <JSON>": the name ends at the first space.
Input split_line(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return {std::string(line), {}};
  return {std::string(line.substr(0, space)), std::string(line.substr(space + 1))};
}

// Runs one call to its answer, serving the main loop meanwhile, and prints the answer.
void run_call(FakeApp& app, const Input& input, const std::string& window) {
  auto args = lumivane::json::parse_arguments(input.json.empty() ? "{}" : input.json);
  if (!args) {  // the shell's reader refuses the message before any dispatcher sees it
    print_line("err " + lumivane::json::string_literal(lumivane::lossy_utf8(args.error())));
    return;
  }
  struct Slot {
    std::mutex mutex;
    std::optional<std::string> line;
  };
  auto slot = std::make_shared<Slot>();
  lumivane::shell::Call call;
  call.name = input.name;
  call.args = std::move(*args);
  call.window = window;
  call.app = &app;
  call.reply = lumivane::shell::Reply([slot](bool ok, std::string text) {
    std::lock_guard lock(slot->mutex);
    // A failure may quote the name as given; each line stays valid JSON all the same.
    slot->line =
        ok ? "ok " + text : "err " + lumivane::json::string_literal(lumivane::lossy_utf8(text));
  });
  app.invoke(std::move(call));
  app.serve_until([&] {
    std::lock_guard lock(slot->mutex);
    return slot->line.has_value();
  });
  std::lock_guard lock(slot->mutex);
  print_line(*slot->line);
}

// The process's peak resident memory (VmHWM in /proc/self/status, in KiB), for tests that
// bound it; a parent's figure from wait4 counts the parent's own memory at the spawn.
void write_peak(const char* path) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      std::ofstream(path) << std::atol(line.c_str() + 6) << '\n';
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> words(argv + 1, argv + argc);
  std::string window = "main";
  std::optional<lumivane::update::TestService> service;
  while (words.size() >= 2 && words[0].starts_with("--")) {
    const std::string value(words[1]);
    if (words[0] == "--window") {
      window = value;
    } else if (words[0] == "--service") {
      if (!service) service.emplace();
      service->base = value;
    } else if (words[0] == "--service-root") {
      if (!service) service.emplace();
      std::ifstream file(value, std::ios::binary);
      service->extra_root_pem.assign(std::istreambuf_iterator<char>(file), {});
    } else if (words[0] == "--data-wait") {
      if (!service) service.emplace();
      service->data_wait = std::chrono::seconds(std::atoi(value.c_str()));
    } else {
      break;
    }
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.size() % 2 != 0) {
    std::fprintf(stderr, "usage: lumivane-invoke [OPTIONS] [NAME JSON]...\n");
    return 2;
  }
  if (service) lumivane::update::use_test_service(std::move(*service));

  // Process tests shorten the main-thread wait rather than sleep through it.
  if (const char* wait = std::getenv("LUMIVANE_MAIN_THREAD_WAIT_MS")) {
    lumivane::set_main_thread_wait(std::chrono::milliseconds(std::atoi(wait)));
  }
  lumivane::ensure_store_writer();
  if (!lumivane::store_writes()) {
    std::fprintf(stderr,
                 "lumivane-invoke: another process is using the settings folder %s; "
                 "stop it and try again\n",
                 lumivane::data_path().parent_path().c_str());
    std::_Exit(1);
  }
  lumivane::app::compose_application();
  lumivane::shell::Hooks hooks;
  hooks.invoke = lumivane::commands::invoke_handler;
  auto& app = *new FakeApp(std::move(hooks));
  app.set_emit_listener([](std::string_view event, std::string_view payload) {
    std::string line = "event ";
    line.append(event);
    line.push_back(' ');
    line.append(payload);
    print_line(line);
  });
  // As setup leaves it: a hidden main window, the handle stored for the main-thread runner.
  lumivane::shell::WindowConfig main_window;
  main_window.label = "main";
  main_window.visible = false;
  (void)app.build_window(main_window);
  lumivane::store_main_app_handle(app);
  lumivane::mac::attach([&app] { return app.is_main_thread(); });

  if (!words.empty()) {
    for (std::size_t i = 0; i < words.size(); i += 2) {
      run_call(app, {std::string(words[i]), std::string(words[i + 1])}, window);
    }
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      run_call(app, split_line(line), window);
    }
  }

  // The exit work, as the application runs it when its event loop ends.
  lumivane::app::finish_application();
  app.serve_pending();
  std::fflush(stdout);
  if (const char* peak_file = std::getenv("LUMIVANE_INVOKE_PEAK_FILE")) write_peak(peak_file);
  std::_Exit(0);
}
