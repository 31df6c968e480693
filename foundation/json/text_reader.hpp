// A pull reader over JSON text: values, object keys and array elements one at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumivane::json {

enum class Kind { null, boolean, integer, unsigned_integer, floating, string, object, array };

// Tokens come from nlohmann's lexer (strings decoded and UTF-8 checked, numbers classified);
// the grammar is walked here, so a caller reads only what it wants and skips the rest
// without recursion. "-0" is a float; a float literal beyond the double range is refused; a
// byte-order mark is refused. Every failure carries " at line L column C".
class TextReader {
 public:
  // The text must outlive the reader.
  explicit TextReader(std::string_view text);

  // Reads the start of the next value. For a scalar the value is then available below; for
  // an object or an array the reader stands inside it.
  std::expected<Kind, std::string> begin_value();
  // Inside an object: the next key, or false at its end. The key is then `key()`.
  std::expected<bool, std::string> next_key();
  // Inside an array: true when another element follows (read it with begin_value).
  std::expected<bool, std::string> next_element();
  // Skips a whole value (any depth, no recursion), still checking its syntax.
  std::expected<void, std::string> skip_value();
  // Skips the rest of the container begin_value has just entered.
  std::expected<void, std::string> skip_container(Kind kind);
  // Only whitespace may follow the document.
  std::expected<void, std::string> finish();

  bool boolean() const { return boolean_; }
  std::int64_t integer() const { return lexer_.get_number_integer(); }
  std::uint64_t unsigned_integer() const { return lexer_.get_number_unsigned(); }
  double floating() const { return floating_; }
  std::string& string() { return lexer_.get_string(); }
  const std::string& key() const { return key_; }

  // A failure at the current position: message, " at line L column C".
  std::unexpected<std::string> fail(std::string_view message) const;

 private:
  using Lexer = nlohmann::detail::lexer<nlohmann::json,
                                        nlohmann::detail::iterator_input_adapter<const char*>>;
  using Token = Lexer::token_type;

  Token scan();
  std::unexpected<std::string> fail_token(Token token) const;

  Lexer lexer_;
  std::size_t size_;
  bool has_bom_ = false;
  bool first_ = false;    // inside a container, nothing read yet
  bool pending_ = false;  // next_element scanned the element's first token already
  Token pending_token_{};
  std::string key_;
  bool boolean_ = false;
  double floating_ = 0.0;
};

}  // namespace lumivane::json
