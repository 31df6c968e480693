/*
 * Turns a one-statement AppleScript source into a Statement, or into a SyntaxError with a byte
 * range and a message in osascript's wording. tokenize splits the text into words, double-quoted
 * strings with their escapes resolved, digit runs, braces, commas and line ends, each with its
 * byte range. parse trims the line ends around the statement. It then tries each shape in
 * patterns, prefixed by the System Events tell, and last the Finder empty-trash shape, all through
 * match, which walks split_shape's pieces over the tokens. The first shape that uses every token
 * wins; otherwise the furthest token index any shape reached decides the error's position and
 * wording.
 */
#include "platform/tools/applescript.hpp"

#include <cctype>
#include <optional>

#include "foundation/support/utf8.hpp"

namespace lumivane::tools::applescript {
namespace {

// begin and end are byte offsets into the script, end exclusive; parse reports its errors with
// these ranges even after it drops tokens.
struct Token {
  enum class Kind { word, string, number, open_brace, close_brace, comma, line_end };
  Kind kind;
  std::string text;  // a word as written, a string's value, a number's digits
  std::size_t begin;
  std::size_t end;
};

// Digits count as word characters, so "abc1" stays one word and a digit run followed directly by a
// letter can be rejected in tokenize.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::expected<std::vector<Token>, SyntaxError> tokenize(std::string_view script) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    const std::size_t begin = i;
    // Spaces and tabs only separate tokens; each '\n' or '\r' becomes its own line_end token, so
    // "\r\n" yields two.
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '\n' || c == '\r') {
      tokens.push_back({Token::Kind::line_end, {}, begin, ++i});
    } else if (c == '{' || c == '}' || c == ',') {
      const auto kind = c == '{'   ? Token::Kind::open_brace
                        : c == '}' ? Token::Kind::close_brace
                                   : Token::Kind::comma;
      tokens.push_back({kind, std::string(1, c), begin, ++i});
    } else if (c == '"') {
      std::string value;
      ++i;
      while (true) {
        // Reaching the end inside a string fails with a range from the opening quote to the end of
        // the script.
        if (i >= script.size()) {
          return std::unexpected(
              SyntaxError{begin, script.size(), "Expected “\"” but found end of script. (-2741)"});
        }
        const char d = script[i++];
        if (d == '"') break;
        if (d != '\\') {
          value += d;
          continue;
        }
        if (i >= script.size()) continue;  // reported as unterminated on the next turn
        const char escaped = script[i++];
        // Only these five escapes are known; any other, such as \x, fails with a range covering
        // the backslash and the character after it (i - 2 to i).
        switch (escaped) {
          case '"':
            value += '"';
            break;
          case '\\':
            value += '\\';
            break;
          case 'n':
            value += '\n';
            break;
          case 'r':
            value += '\r';
            break;
          case 't':
            value += '\t';
            break;
          default:
            return std::unexpected(
                SyntaxError{i - 2, i, "Expected “\"” but found unknown token. (-2741)"});
        }
      }
      // The range runs from the opening quote to one past the closing quote, while text holds only
      // the unescaped value.
      tokens.push_back({Token::Kind::string, std::move(value), begin, i});
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      while (i < script.size() && std::isdigit(static_cast<unsigned char>(script[i])) != 0) ++i;
      // A digit run glued to a letter or underscore, as in "12ab", is rejected, with a range
      // ending one byte past the digits.
      if (i < script.size() && word_char(script[i])) {
        return std::unexpected(SyntaxError{begin, i + 1, "A unknown token can’t go here. (-2740)"});
      }
      tokens.push_back(
          {Token::Kind::number, std::string(script.substr(begin, i - begin)), begin, i});
    } else if (word_char(c)) {
      while (i < script.size() && word_char(script[i])) ++i;
      tokens.push_back({Token::Kind::word, std::string(script.substr(begin, i - begin)), begin, i});
    } else {
      // Any other character, such as '(' or a non-ASCII byte, fails with a one-byte range.
      return std::unexpected(
          SyntaxError{begin, begin + 1, "A unknown token can’t go here. (-2740)"});
    }
  }
  return tokens;
}

// Used for keywords, booleans, modifier names and the quoted application name, all compared with
// ASCII case ignored.
bool same_word(std::string_view a, std::string_view b) { return equals_ignoring_ascii_case(a, b); }

// A statement's shape: words match case-insensitively; 'NAME' a string naming that
// application (case-insensitively, as AppleScript finds applications); $bool, $int, $text and
// $modifiers capture.
struct Pattern {
  Action action;
  // The shape is cut into pieces by split_shape; a quoted piece may hold spaces.
  std::string_view shape;
};

// Prepended to every entry of patterns in parse; the trailing space separates it from the
// pattern's first word.
constexpr std::string_view system_events = "tell application 'System Events' to ";
// A shape that fits only a prefix of the tokens still fails, because match requires every token to
// be used, so plain "keystroke $text" never takes a script with a using clause.
constexpr Pattern patterns[] = {
    {Action::set_dark_mode, "tell appearance preferences to set dark mode to $bool"},
    {Action::set_menu_bar_autohide, "tell dock preferences to set autohide menu bar to $bool"},
    {Action::keystroke, "keystroke $text using $modifiers"},
    {Action::keystroke, "keystroke $text"},
    {Action::log_out, "log out"},
    {Action::restart, "restart"},
    {Action::shut_down, "shut down"},
    {Action::get_desktop_pictures, "get picture of every desktop"},
    {Action::set_desktop_picture, "tell desktop $int to set picture to $text"},
    {Action::set_every_desktop_picture, "tell every desktop to set picture to $text"},
};

// Splits at single spaces, except that a piece starting with an apostrophe runs to the next
// apostrophe. For example, "tell application 'System Events' to" gives tell, application, 'System
// Events' and to.
std::vector<std::string_view> split_shape(std::string_view shape) {
  std::vector<std::string_view> parts;
  while (!shape.empty()) {
    std::size_t end;
    if (shape.front() == '\'') {
      end = shape.find('\'', 1) + 1;
    } else {
      end = shape.find(' ');
      if (end == std::string_view::npos) end = shape.size();
    }
    parts.push_back(shape.substr(0, end));
    // end + 1 also drops the separating space; min stops the last piece from going past the end.
    shape.remove_prefix(std::min(end + 1, shape.size()));
  }
  return parts;
}

// Matches the tokens against a shape; on a mismatch, the index of the token that did not fit.
std::expected<Statement, std::size_t> match(const std::vector<Token>& tokens,
                                            std::string_view shape, Action action) {
  Statement statement;
  statement.action = action;
  std::size_t t = 0;
  // The bounds check comes first, so a shape that wants more tokens than exist fails at index
  // tokens.size(), which parse reports as end of script.
  const auto at = [&](Token::Kind kind) { return t < tokens.size() && tokens[t].kind == kind; };
  for (std::string_view part : split_shape(shape)) {
    if (part == "$bool") {
      if (!at(Token::Kind::word)) return std::unexpected(t);
      // flag keeps its default false when the word is "false".
      if (same_word(tokens[t].text, "true"))
        statement.flag = true;
      else if (!same_word(tokens[t].text, "false"))
        return std::unexpected(t);
      ++t;
    } else if (part == "$int") {
      // At most 12 digits always fits in long long, so stoll cannot overflow; a longer number is a
      // mismatch at that token.
      if (!at(Token::Kind::number) || tokens[t].text.size() > 12) return std::unexpected(t);
      statement.desktop = std::stoll(tokens[t++].text);
    } else if (part == "$text") {
      if (!at(Token::Kind::string)) return std::unexpected(t);
      statement.text = tokens[t++].text;
    } else if (part == "$modifiers") {
      // Reads {NAME down, NAME down, …} with at least one entry; names are stored lowercased, so
      // {Command down} gives "command", and repeated names are kept.
      if (!at(Token::Kind::open_brace)) return std::unexpected(t);
      ++t;
      while (true) {
        if (!at(Token::Kind::word)) return std::unexpected(t);
        const std::string& name = tokens[t].text;
        if (!same_word(name, "command") && !same_word(name, "control") &&
            !same_word(name, "option") && !same_word(name, "shift")) {
          return std::unexpected(t);
        }
        ++t;
        if (!at(Token::Kind::word) || !same_word(tokens[t].text, "down")) {
          return std::unexpected(t);
        }
        ++t;
        std::string lowered;
        for (char c : name)
          lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        statement.modifiers.push_back(std::move(lowered));
        if (at(Token::Kind::comma)) {
          ++t;
          continue;
        }
        if (!at(Token::Kind::close_brace)) return std::unexpected(t);
        ++t;
        break;
      }
    } else if (part.front() == '\'') {
      // The shape piece's apostrophes are stripped before a case-insensitive compare, and the
      // string is stored as written, so "system events" matches and is kept lowercase.
      if (!at(Token::Kind::string) || !same_word(tokens[t].text, part.substr(1, part.size() - 2))) {
        return std::unexpected(t);
      }
      statement.application = tokens[t++].text;
    } else {
      if (!at(Token::Kind::word) || !same_word(tokens[t].text, part)) return std::unexpected(t);
      ++t;
    }
  }
  // Leftover tokens, such as a second statement on another line, fail at the index of the first
  // extra token.
  if (t != tokens.size()) return std::unexpected(t);
  return statement;
}

}  // namespace

std::expected<Statement, SyntaxError> parse(std::string_view script) {
  auto tokens = tokenize(script);
  if (!tokens) return std::unexpected(tokens.error());
  // Blank lines around the statement are fine; a second statement is not one of ours.
  while (!tokens->empty() && tokens->back().kind == Token::Kind::line_end) tokens->pop_back();
  // Dropping leading line ends shifts token indices, but each token's begin and end still point
  // into the original script.
  std::size_t first = 0;
  while (first < tokens->size() && (*tokens)[first].kind == Token::Kind::line_end) ++first;
  tokens->erase(tokens->begin(), tokens->begin() + static_cast<std::ptrdiff_t>(first));
  // Only whitespace and line ends: the error has the empty range 0 to 0.
  if (tokens->empty()) {
    return std::unexpected(SyntaxError{0, 0, "A script can’t be empty. (-2741)"});
  }

  // The largest mismatch index over all shapes. For "tell application \"System Events\" to restart
  // now", the restart shape fails at index 5 ("now") and the others fail earlier, so the error
  // names an identifier.
  std::size_t furthest = 0;
  const auto attempt = [&](std::string shape, Action action) -> std::optional<Statement> {
    auto statement = match(*tokens, shape, action);
    if (statement) return std::move(*statement);
    furthest = std::max(furthest, statement.error());
    return std::nullopt;
  };
  for (const Pattern& pattern : patterns) {
    if (auto statement =
            attempt(std::string(system_events) + std::string(pattern.shape), pattern.action)) {
      return std::move(*statement);
    }
  }
  // Tried after patterns because it addresses Finder rather than the System Events prefix.
  if (auto statement = attempt("tell application 'Finder' to empty trash", Action::empty_trash)) {
    return std::move(*statement);
  }

  // Some shape ran out of tokens, as with "tell application \"Finder\" to empty", so the error is
  // an empty range at the end of the last token.
  if (furthest >= tokens->size()) {
    const std::size_t end = tokens->back().end;
    return std::unexpected(
        SyntaxError{end, end, "Expected end of line but found end of script. (-2741)"});
  }
  const Token& token = (*tokens)[furthest];
  // Braces and commas get only an opening curly quote here; their character and the closing quote
  // are appended below, giving for example “{”.
  const char* found = token.kind == Token::Kind::word       ? "identifier"
                      : token.kind == Token::Kind::string   ? "“\"”"
                      : token.kind == Token::Kind::number   ? "number"
                      : token.kind == Token::Kind::line_end ? "end of line"
                                                            : "“";
  std::string message = std::string("Expected end of line, etc. but found ") + found;
  if (token.kind == Token::Kind::open_brace || token.kind == Token::Kind::close_brace ||
      token.kind == Token::Kind::comma) {
    message += token.text + "”";
  }
  return std::unexpected(SyntaxError{token.begin, token.end, message + ". (-2741)"});
}

}  // namespace lumivane::tools::applescript
