/*
 * Implements TextReader by driving nlohmann's lexer one token at a time while keeping the grammar
 * state itself. first_ marks a container just entered, and pending_ holds a token that
 * next_element already scanned, so the following begin_value uses it instead of scanning again.
 * begin_value classifies a value's first token. next_key and next_element step over separators and
 * report a container's end, and skip_container walks nested containers with an explicit stack.
 * Every error goes through fail, which adds the lexer's position, and finish must follow the
 * top-level value to refuse anything after it.
 */
#include "foundation/json/text_reader.hpp"

#include <cmath>
#include <vector>

namespace lumivane::json {

namespace {

bool starts_with_bom(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

}  // namespace

// The BOM test runs once over the whole text here, and begin_value then refuses on every call, so
// no value of such a text is ever read.
TextReader::TextReader(std::string_view text)
    : lexer_(nlohmann::detail::iterator_input_adapter<const char*>(text.data(),
                                                                   text.data() + text.size())),
      size_(text.size()),
      has_bom_(starts_with_bom(text)) {}

// The lexer counts lines from zero, hence the +1; the column is the count of characters read so
// far on the current line.
std::unexpected<std::string> TextReader::fail(std::string_view message) const {
  const auto position = lexer_.get_position();
  std::string text(message);
  text += " at line ";
  text += std::to_string(position.lines_read + 1);
  text += " column ";
  text += std::to_string(position.chars_read_current_line);
  return std::unexpected(std::move(text));
}

// A lexer error keeps the lexer's own message, an early end becomes the EOF text, and any other
// token where a value should start (a comma, a colon, a closing bracket) becomes "expected value".
std::unexpected<std::string> TextReader::fail_token(Token token) const {
  switch (token) {
    case Token::parse_error:
      return fail(lexer_.get_error_message());
    case Token::end_of_input:
      return fail("EOF while parsing a value");
    default:
      return fail("expected value");
  }
}

// A token stashed by next_element is returned exactly once before the lexer is asked for more, so
// next_element can look ahead for `]` without losing the element's first token.
TextReader::Token TextReader::scan() {
  if (pending_) {
    pending_ = false;
    return pending_token_;
  }
  return lexer_.scan();
}

std::expected<Kind, std::string> TextReader::begin_value() {
  if (has_bom_) return fail("byte order mark not allowed");
  const Token token = scan();
  switch (token) {
    case Token::literal_null:
      return Kind::null;
    case Token::literal_true:
      boolean_ = true;
      return Kind::boolean;
    case Token::literal_false:
      boolean_ = false;
      return Kind::boolean;
    case Token::value_unsigned:
      return Kind::unsigned_integer;
    case Token::value_integer:
      // Only "-0" gives a signed zero here ("0" is unsigned): it is a float.
      if (lexer_.get_number_integer() == 0) {
        floating_ = -0.0;
        return Kind::floating;
      }
      return Kind::integer;
    case Token::value_float:
      // A literal beyond the double range comes out of the lexer as a non-finite value and is
      // refused here rather than stored.
      floating_ = lexer_.get_number_float();
      if (!std::isfinite(floating_)) return fail("number out of range");
      return Kind::floating;
    case Token::value_string:
      return Kind::string;
    case Token::begin_object:
      // first_ tells next_key or next_element that no comma may come before the first member or
      // element.
      first_ = true;
      return Kind::object;
    case Token::begin_array:
      first_ = true;
      return Kind::array;
    default:
      return fail_token(token);
  }
}

// Reads the token after `{` or after the previous member's value: `}` ends the object (right after
// `{` it gives an empty object); otherwise a comma is required except before the first member,
// then a string key and a colon. After true, the member's value must be read with begin_value
// before the next call.
std::expected<bool, std::string> TextReader::next_key() {
  Token token = scan();
  if (token == Token::end_object) {
    // first_ is a single flag shared by all nesting levels, so clearing it at the closing brace
    // makes the enclosing container require a comma before its next item.
    first_ = false;
    return false;
  }
  if (!first_) {
    if (token != Token::value_separator) {
      return token == Token::parse_error ? fail_token(token)
                                         : fail("expected `,` or `}` after an object member");
    }
    token = scan();
  }
  first_ = false;
  if (token != Token::value_string) {
    return token == Token::parse_error ? fail_token(token) : fail("key must be a string");
  }
  key_.swap(lexer_.get_string());  // the next scan clears the lexer's buffer
  // The colon is scanned straight from the lexer because no token can still be pending after the
  // key's own scan.
  const Token separator = lexer_.scan();
  if (separator != Token::name_separator) {
    return separator == Token::parse_error ? fail_token(separator)
                                           : fail("expected `:` after an object key");
  }
  return true;
}

std::expected<bool, std::string> TextReader::next_element() {
  Token token = scan();
  if (token == Token::end_array) {
    first_ = false;
    return false;
  }
  if (!first_) {
    if (token != Token::value_separator) {
      return token == Token::parse_error ? fail_token(token)
                                         : fail("expected `,` or `]` after an array element");
    }
    token = scan();
  }
  first_ = false;
  // Unlike next_key, the element's first token is kept pending, so the caller's begin_value
  // consumes it instead of scanning past it.
  pending_ = true;
  pending_token_ = token;
  return true;
}

std::expected<void, std::string> TextReader::skip_container(Kind kind) {
  // One flag per open container (true: object); no recursion, any depth.
  std::vector<bool> open{kind == Kind::object};
  while (!open.empty()) {
    // For [1,{"a":[2]}] the stack grows false, true, false, and each closing token pops one entry;
    // the loop ends once the container that begin_value entered is closed.
    auto more = open.back() ? next_key() : next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      open.pop_back();
      continue;
    }
    auto inner = begin_value();
    if (!inner) return std::unexpected(std::move(inner.error()));
    if (*inner == Kind::object || *inner == Kind::array) open.push_back(*inner == Kind::object);
  }
  return {};
}

std::expected<void, std::string> TextReader::skip_value() {
  auto kind = begin_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  // A scalar needs nothing beyond begin_value, whose single token already holds the whole value.
  if (*kind == Kind::object || *kind == Kind::array) return skip_container(*kind);
  return {};
}

std::expected<void, std::string> TextReader::finish() {
  const Token token = scan();
  // The lexer also ends at a NUL byte; only the real end counts (reading it counts one more).
  if (token == Token::end_of_input && lexer_.get_position().chars_read_total > size_) return {};
  if (token == Token::end_of_input) return fail("trailing characters");
  if (token == Token::parse_error) return fail_token(token);
  // Any other token, such as a second value after the document, fails the same way.
  return fail("trailing characters");
}

}  // namespace lumivane::json
