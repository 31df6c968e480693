// The few AppleScript statements the program sends, parsed as AppleScript reads them.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::tools::applescript {

enum class Action {
  set_dark_mode,          // tell appearance preferences to set dark mode to BOOL
  set_menu_bar_autohide,  // tell dock preferences to set autohide menu bar to BOOL
  keystroke,              // keystroke TEXT [using {MODIFIER down, …}]
  log_out,
  restart,
  shut_down,
  get_desktop_pictures,       // get picture of every desktop
  set_desktop_picture,        // tell desktop N to set picture to TEXT
  set_every_desktop_picture,  // tell every desktop to set picture to TEXT
  empty_trash,                // (Finder)
};

// One statement `tell application "APP" to …`, with what it carries.
struct Statement {
  Action action{};
  std::string application;             // as written in the script
  bool flag = false;                   // the BOOL
  std::string text;                    // the keystroke or the picture path, escapes resolved
  long long desktop = 0;               // desktop N
  std::vector<std::string> modifiers;  // "command", "control", "option", "shift"
};

// A script that does not compile, as osascript reports it: the byte range and the message.
struct SyntaxError {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string message;
};

// Reads a script that is one of the statements above. String literals are read with their
// escapes (\" \\ \n \r \t); a string is data only, whatever it holds.
std::expected<Statement, SyntaxError> parse(std::string_view script);

}  // namespace lumivane::tools::applescript
