// `emulated-mac`: shows the emulated Mac and drives it, for people trying the program and for
// tests. Its subcommands and JSON are stable.
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "foundation/json/parse.hpp"
#include "foundation/json/writer.hpp"
#include "platform/tools/common.hpp"

namespace lumivane::tools {
namespace {

constexpr std::string_view help =
    R"(usage: emulated-mac COMMAND [ARGUMENTS…]

Shows and drives the emulated Mac (~/.emulated-mac/machine.json) that the program and the
stand-in macOS tools share.

  help                          this list
  state [POINTER]               the machine state as JSON (or the part at a JSON pointer,
                                e.g. /preferences/com.apple.dock)
  set POINTER JSON              replaces the value at a JSON pointer
  reset                         a fresh Mac
  focus APP                     makes an application frontmost (name, process name or pid)
  move-window WINDOW X Y [W H]  moves (and resizes) a window by its id
  add-display [JSON]            adds a display (members over an external 1920×1080 at the
                                right); prints its id
  remove-display ID             unplugs a display
  grant accessibility           trusts the program for Accessibility
  refuse accessibility          withdraws that trust
  grant automation [APP]        lets the program send Apple events to APP (System Events)
  refuse automation [APP]       refuses them (osascript then fails with -1743)
  fail TOOL [OPTIONS]           makes a stand-in tool fail:
      --status N                  exit status (1)
      --stdout TEXT, --stderr TEXT  what it prints
      --automation-refused        osascript only: the Apple-events refusal (-1743)
      --times N                   fails N times, then works again (default: always)
      --skip N                    lets N runs through first
      --args ARG…                 only runs whose arguments begin with these
  fault JSON                    adds any fault entry (see platform/mac/README.md)
  clear-faults                  removes every injected fault
  log [--clear]                 the tools' runs, one JSON object a line, oldest first
)";

// Usage errors exit with 64, apart from the 1 that report gives when the machine cannot be read or
// changed.
int usage_error(std::string_view message) {
  std::cerr << "emulated-mac: " << message << "\n(emulated-mac help lists the commands)\n";
  return 64;
}

int report(const std::expected<void, std::string>& done) {
  if (done) return 0;
  std::cerr << "emulated-mac: " << done.error() << "\n";
  return 1;
}

void print(const machine::Document& value) {
  std::cout << json::to_text(value, json::Layout::indented) << "\n";
}

// The whole text must be one in-range base-10 integer, negatives included.
std::optional<long long> integer(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

// Accepts anything strtod reads to the end, including values such as "inf".
std::optional<double> real(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') return std::nullopt;
  return value;
}

// The json_pointer constructor throws on malformed text; the exception becomes an error message
// here, so callers can turn it into a usage error.
std::expected<machine::Document::json_pointer, std::string> pointer(const std::string& text) {
  try {
    return machine::Document::json_pointer(text);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("invalid JSON pointer ") + text + ": " + error.what());
  }
}

int state(const Args& args) {
  auto doc = machine::snapshot();
  if (!doc) return report(std::unexpected(doc.error()));
  if (args.empty()) {
    print(**doc);
    return 0;
  }
  auto where = pointer(args[0]);
  if (!where) return usage_error(where.error());
  // Checked with contains first, so at() is only reached for a path that exists.
  if (!(*doc)->contains(*where)) return usage_error("nothing at " + args[0]);
  print((*doc)->at(*where));
  return 0;
}

int set(const Args& args) {
  if (args.size() != 2) return usage_error("set POINTER JSON");
  auto where = pointer(args[0]);
  if (!where) return usage_error(where.error());
  auto value = json::parse_arguments(args[1]);
  if (!value) return usage_error("invalid JSON: " + value.error());
  // The value is assigned at the pointer inside one machine::update, so a parse or pointer error
  // changes nothing.
  return report(machine::update([&](machine::Document& doc) { doc[*where] = *value; }));
}

// Text that parses fully as an integer is compared only with pid, so a name made only of digits
// cannot be matched by name; otherwise name or process_name must match exactly, case included.
bool names_application(const machine::Document& app, const std::string& wanted) {
  if (auto pid = integer(wanted)) return app.value("pid", std::int64_t{0}) == *pid;
  const auto* name = member(&app, "name");
  return (name != nullptr && name->is_string() && name->get<std::string>() == wanted) ||
         app.value("process_name", "") == wanted;
}

int focus(const Args& args) {
  if (args.size() != 1) return usage_error("focus APP");
  bool found = false;
  auto done = machine::update([&](machine::Document& doc) {
    // Only the first matching application is changed: it is unhidden and its pid becomes
    // frontmost_pid.
    for (auto& app : doc["applications"]) {
      if (!names_application(app, args[0])) continue;
      app["hidden"] = false;
      doc["frontmost_pid"] = app["pid"];
      found = true;
      return;
    }
  });
  // A failed update is reported by report; "no application" is only the answer when the update
  // went through without a match.
  if (done && !found) return usage_error("no application " + args[0]);
  return report(done);
}

int move_window(const Args& args) {
  if (args.size() != 3 && args.size() != 5) return usage_error("move-window WINDOW X Y [W H]");
  const auto id = integer(args[0]);
  std::vector<double> numbers;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto value = real(args[i]);
    if (!value) return usage_error("not a number: " + args[i]);
    numbers.push_back(*value);
  }
  // Coordinates are checked before the id, so a bad number is reported even when the id is also
  // bad.
  if (!id) return usage_error("not a window id: " + args[0]);
  bool found = false;
  auto done = machine::update([&](machine::Document& doc) {
    for (auto& app : doc["applications"]) {
      // The first application holding a window with this id wins; with only X and Y given, the
      // size is left as it was.
      if (auto* window = machine::find_window(app, *id)) {
        (*window)["x"] = numbers[0];
        (*window)["y"] = numbers[1];
        if (numbers.size() == 4) {
          (*window)["w"] = numbers[2];
          (*window)["h"] = numbers[3];
        }
        found = true;
        return;
      }
    }
  });
  if (done && !found) return usage_error("no window " + args[0]);
  return report(done);
}

int add_display(const Args& args) {
  machine::Document extra = machine::Document::object();
  if (!args.empty()) {
    auto parsed = json::parse_arguments(args[0]);
    if (!parsed || !parsed->is_object()) return usage_error("add-display takes a JSON object");
    extra = std::move(*parsed);
  }
  auto id = machine::transact([&](machine::Document& doc) {
    // next is one more than the highest id, at least 1, and right is the furthest right edge. For
    // a single display at x 0 with w 1512, the new one gets id 2 and x 1512.
    std::uint32_t next = 1;
    double right = 0;
    for (const auto& display : doc["displays"]) {
      next = std::max(next, display.value("id", 0u) + 1);
      const auto bounds = machine::display_bounds(display);
      right = std::max(right, bounds.x + bounds.w);
    }
    machine::Document display = {
        {"id", next},
        {"name", "Écran externe " + std::to_string(next)},
        {"vendor", 7789},
        {"model", 26424},
        {"serial", 16843009 + next},
        {"builtin", false},
        {"bounds", {{"x", right}, {"y", 0.0}, {"w", 1920.0}, {"h", 1080.0}}},
        {"physical_mm", {{"w", 527.0}, {"h", 296.0}}},
        {"mode", {{"width", 1920}, {"height", 1080}, {"refresh", 60.0}}},
        {"menu_bar", 25},
        {"desktop_picture", "/System/Library/Desktop Pictures/Sequoia.heic"}};
    // Members of the given object override these defaults by JSON merge patch, so
    // {"bounds":{"w":2560}} changes only the width and a null member removes its key.
    display.merge_patch(extra);
    display["id"] = next;  // ids are the machine's to give
    doc["displays"].push_back(display);
    return next;
  });
  if (!id) return report(std::unexpected(id.error()));
  std::cout << *id << "\n";
  return 0;
}

int remove_display(const Args& args) {
  const auto id = args.size() == 1 ? integer(args[0]) : std::nullopt;
  if (!id) return usage_error("remove-display ID");
  bool found = false;
  auto done = machine::update([&](machine::Document& doc) {
    auto& displays = doc["displays"];
    for (std::size_t i = 0; i < displays.size(); ++i) {
      if (displays[i].value("id", std::int64_t{0}) == *id) {
        // Only the first display with that id is removed.
        displays.erase(i);
        found = true;
        return;
      }
    }
  });
  if (done && !found) return usage_error("no display " + args[0]);
  return report(done);
}

int permission(bool granted, const Args& args) {
  // The accessibility form takes no further argument; the automation form takes an optional
  // application and defaults to System Events.
  if (!args.empty() && args[0] == "accessibility" && args.size() == 1) {
    return report(machine::update(
        [&](machine::Document& doc) { doc["permissions"]["accessibility"] = granted; }));
  }
  if (!args.empty() && args[0] == "automation" && args.size() <= 2) {
    const std::string app = args.size() == 2 ? args[1] : "System Events";
    return report(machine::update(
        [&](machine::Document& doc) { doc["permissions"]["automation"][app] = granted; }));
  }
  return usage_error("grant|refuse accessibility, or grant|refuse automation [APP]");
}

int fail_tool(const Args& args) {
  if (args.empty()) return usage_error("fail TOOL [OPTIONS]");
  // The fault starts as a tool_fails entry for call "tool.NAME". Each option adds a member named
  // after it without the dashes, so --status 2 gives "status": 2.
  machine::Document fault = {{"call", "tool." + args[0]}, {"kind", "tool_fails"}};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    const bool has_value = i + 1 < args.size();
    if (option == "--automation-refused") {
      fault["kind"] = "automation_refused";
    } else if (option == "--args") {
      // Every remaining argument becomes the match list, so options written after --args are taken
      // as arguments to match, not as options.
      fault["match"]["args"] = Args(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if ((option == "--stdout" || option == "--stderr") && has_value) {
      fault[option.substr(2)] = args[++i];
    } else if ((option == "--status" || option == "--times" || option == "--skip") && has_value) {
      const auto value = integer(args[++i]);
      if (!value) return usage_error("not a number: " + args[i]);
      fault[option.substr(2)] = *value;
    } else {
      return usage_error("unknown option " + option);
    }
  }
  return report(machine::add_fault(std::move(fault)));
}

int add_fault(const Args& args) {
  if (args.size() != 1) return usage_error("fault JSON");
  auto fault = json::parse_arguments(args[0]);
  // Only an object with a "call" member is required; its other members go to add_fault as given.
  if (!fault || !fault->is_object() || !fault->contains("call")) {
    return usage_error("a fault is a JSON object with a \"call\"");
  }
  return report(machine::add_fault(std::move(*fault)));
}

int log(const Args& args) {
  // Entries print one compact JSON object per line, in the order read_log returns them.
  if (args.size() == 1 && args[0] == "--clear") return report(machine::clear_log());
  if (!args.empty()) return usage_error("log [--clear]");
  for (const auto& entry : machine::read_log()) std::cout << json::to_text(entry) << "\n";
  return 0;
}

}  // namespace

// The first argument picks the command and the rest go to it; exits are 0 on success, 1 for
// machine errors and 64 for usage errors.
int run_emulated_mac(const Args& all) {
  if (all.empty()) return usage_error("a command is needed");
  const std::string& command = all[0];
  const Args args(all.begin() + 1, all.end());
  if (command == "help" || command == "--help" || command == "-h") {
    std::cout << help;
    return 0;
  }
  if (command == "state") return state(args);
  if (command == "set") return set(args);
  if (command == "reset") return report(machine::reset());
  if (command == "focus") return focus(args);
  if (command == "move-window") return move_window(args);
  if (command == "add-display") return add_display(args);
  if (command == "remove-display") return remove_display(args);
  if (command == "grant") return permission(true, args);
  if (command == "refuse") return permission(false, args);
  if (command == "fail") return fail_tool(args);
  if (command == "fault") return add_fault(args);
  if (command == "clear-faults") return report(machine::clear_faults());
  if (command == "log") return log(args);
  return usage_error("unknown command " + command);
}

}  // namespace lumivane::tools
