// `osascript -e SCRIPT`: the System Events and Finder statements the program sends.
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/tools/applescript.hpp"
#include "platform/tools/common.hpp"

namespace lumivane::tools {
namespace {

namespace as = applescript;

// Builds the "begin:end: " prefix that osascript puts before errors, e.g. "0:42: " for a
// 42-character script.
std::string range(std::size_t begin, std::size_t end) {
  return std::to_string(begin) + ":" + std::to_string(end) + ": ";
}

// The displays in the order of System Events' desktops, which is the program's display list
// order: the main display first, then by x, then by y (whole points), ties kept in place.
std::vector<const machine::Document*> desktops(const machine::Document& doc) {
  std::vector<const machine::Document*> ordered;
  const auto* displays = member(&doc, "displays");
  // With no displays array the list is empty. Getting pictures then prints a bare newline, and
  // every "desktop N" is an invalid index.
  if (displays == nullptr || !displays->is_array()) return ordered;
  for (const auto& display : *displays) ordered.push_back(&display);
  const auto main_id = machine::main_display_id(doc);
  // Tuples compare element by element. The main display (false) sorts before the others (true),
  // then rounded x, then rounded y. For example, non-main displays at x 1440.4 and x -1920 order
  // as -1920 first; stable_sort keeps equal keys in document order.
  const auto key = [&](const machine::Document* display) {
    const auto bounds = machine::display_bounds(*display);
    return std::tuple(display->value("id", 0u) != main_id, std::round(bounds.x),
                      std::round(bounds.y));
  };
  std::ranges::stable_sort(ordered, [&](const auto* a, const auto* b) { return key(a) < key(b); });
  return ordered;
}

std::vector<std::uint32_t> desktop_ids(const machine::Document& doc) {
  std::vector<std::uint32_t> ids;
  // Desktop N of a script maps to ids[N-1] of this list.
  for (const auto* display : desktops(doc)) ids.push_back(display->value("id", 0u));
  return ids;
}

// A separator is added only once something has been written. So a missing picture on the first
// display leaves no leading comma, while a missing one later gives an empty entry, as in "a, , c".
Outcome pictures(const machine::Document& doc) {
  std::string out;
  for (const auto* display : desktops(doc)) {
    if (!out.empty()) out += ", ";
    const auto* picture = member(display, "desktop_picture");
    if (picture != nullptr && picture->is_string()) out += picture->get<std::string>();
  }
  return ok(out + "\n");
}

Outcome change(const std::function<void(machine::Document&)>& edit) {
  // Edits go through change_machine under the name "osascript"; a successful edit prints nothing.
  if (auto failure = change_machine("osascript", edit)) return *failure;
  return ok();
}

void set_session(machine::Document& doc, std::string_view state) {
  doc["session"]["state"] = state;
}

Outcome execute(const as::Statement& statement, std::size_t script_size) {
  // One snapshot serves the permission check, the desktop order and the index check. The writes
  // themselves are made by change on the document it supplies.
  auto state = read_machine("osascript");
  if (state.failure) return *state.failure;
  const machine::Document& doc = *state.doc;

  const auto* allowed =
      member(member(member(&doc, "permissions"), "automation"), statement.application);
  // Only an explicit false refuses the statement; a missing or non-boolean entry lets it run.
  if (allowed != nullptr && allowed->is_boolean() && !allowed->get<bool>()) {
    return fail(range(0, script_size) + "execution error: Not authorized to send Apple events to " +
                statement.application + ". (-1743)\n");
  }

  switch (statement.action) {
    case as::Action::set_dark_mode:
      return change([&](machine::Document& d) {
        auto& global = d["preferences"]["NSGlobalDomain"];
        // True writes "Dark"; false removes the key rather than writing a light value.
        if (statement.flag)
          global["AppleInterfaceStyle"] = "Dark";
        else if (global.is_object())  // a domain never written has nothing to remove
          global.erase("AppleInterfaceStyle");
      });
    case as::Action::set_menu_bar_autohide:
      return change([&](machine::Document& d) {
        d["preferences"]["NSGlobalDomain"]["_HIHideMenuBar"] = statement.flag;
      });
    case as::Action::keystroke: {
      const std::set<std::string> modifiers(statement.modifiers.begin(), statement.modifiers.end());
      // Compared as sets, so modifier order and repeats don't matter:
      // {"control","command","command"} locks, while adding "shift" does not.
      const bool lock = (statement.text == "q" || statement.text == "Q") &&
                        modifiers == std::set<std::string>{"command", "control"};
      if (!lock) return ok();  // typed into the frontmost application
      return change([](machine::Document& d) { set_session(d, "locked"); });
    }
    case as::Action::log_out:
      return change([](machine::Document& d) { set_session(d, "logged_out"); });
    case as::Action::restart:
      return change([](machine::Document& d) { set_session(d, "restarting"); });
    case as::Action::shut_down:
      return change([](machine::Document& d) { set_session(d, "shut_down"); });
    case as::Action::get_desktop_pictures:
      return pictures(doc);
    case as::Action::set_desktop_picture: {
      const auto ids = desktop_ids(doc);
      // Desktops are numbered from 1. Zero, negative or too-large numbers fail with -1719, quoting
      // the number as given.
      if (statement.desktop < 1 || statement.desktop > static_cast<long long>(ids.size())) {
        return fail(range(0, script_size) +
                    "execution error: System Events got an error: Can’t get desktop " +
                    std::to_string(statement.desktop) + ". Invalid index. (-1719)\n");
      }
      const std::uint32_t id = ids[static_cast<std::size_t>(statement.desktop - 1)];
      return change([&](machine::Document& d) {
        // The display is found again by id in the document being edited. If it is gone there,
        // nothing changes, but the result is still success.
        if (auto* display = machine::find_display(d, id)) {
          (*display)["desktop_picture"] = statement.text;
        }
      });
    }
    case as::Action::set_every_desktop_picture:
      return change([&](machine::Document& d) {
        // Every display is set, whatever its desktop order.
        for (auto& display : d["displays"]) display["desktop_picture"] = statement.text;
      });
    case as::Action::empty_trash:
      // Emptying the trash sets its item count to 0.
      return change([](machine::Document& d) { d["trash"]["items"] = 0; });
  }
  // Reached only by an action value that matches none of the cases.
  return ok();
}

}  // namespace

Outcome run_osascript(const Args& args) {
  std::string script;
  bool have_script = false;
  // Each -e adds a line, so `-e a -e b` runs "a\nb". A non-option before any script is taken as a
  // missing program file; after a script, the remaining arguments end the scan.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-e" && i + 1 < args.size()) {
      if (have_script) script += '\n';
      script += args[++i];
      have_script = true;
    } else if (args[i] == "-e") {
      return fail(
          "osascript: option requires an argument -- e\nusage: osascript [-l language] [-e script] "
          "[-i] [-s {ehso}] [programfile] [argument ...]\n");
    } else if (!have_script) {
      return fail("osascript: " + args[i] + ": No such file or directory\n");
    } else {
      break;  // arguments handed to the script's run handler; ours take none
    }
  }
  if (!have_script) {
    return fail(
        "usage: osascript [-l language] [-e script] [-i] [-s {ehso}] [programfile] [argument "
        "...]\n");
  }
  const auto statement = as::parse(script);
  if (!statement) {
    // Syntax errors carry the range the parser reports. Execution errors instead span the whole
    // script.
    return fail(range(statement.error().begin, statement.error().end) +
                "syntax error: " + statement.error().message + "\n");
  }
  return execute(*statement, script.size());
}

}  // namespace lumivane::tools
