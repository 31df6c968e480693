// The program's one JSON writer: compact and indented layouts, string escapes and float text.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace lumivane::json {

enum class Layout { compact, indented };

// Appends JSON to a caller's buffer. Members and elements are separated and indented by the
// writer itself; the caller only says what comes next. Writing cannot fail.
class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::compact) : out_(out), layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member; the member's value follows with one of the calls below.
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void f64(double value);  // float text at double precision; null when not finite
  void f32(float value);   // float text at single precision; null when not finite
  void string(std::string_view text);
  // A parsed value, objects in the order the value holds its keys.
  void value(const nlohmann::json& parsed);
  // JSON written elsewhere, placed as it is.
  void json_text(std::string_view text);

  std::string& buffer() { return out_; }

 private:
  void before_value();
  void line_break();

  std::string& out_;
  Layout layout_;
  int level_ = 0;
  bool first_ = true;       // no member or element written yet in the open container
  bool after_key_ = false;  // a key was written and waits for its value
};

// A plain std::string does not say whether it holds JSON or a text: where it could be either (a
// command's answer), one of these says which.
struct Text {
  std::string text;  // JSON already written
};
struct String {
  std::string text;  // written as a JSON string
};

// Float text: shortest digits that read back to the same value, plain decimal from 1e-5
// (doubles) or 1e-6 (singles) up to below 1e16 or 1e13, exponent form otherwise.
void append_f64(std::string& out, double value);
void append_f32(std::string& out, float value);

// A text as a JSON string literal, quotes included.
void append_string_literal(std::string& out, std::string_view text);
std::string string_literal(std::string_view text);

// A parsed value as JSON text.
std::string to_text(const nlohmann::json& parsed, Layout layout = Layout::compact);

// JSON text safe to place inside a script: U+2028 and U+2029 (legal in JSON strings, line
// breaks in older script parsers) are escaped. Everything else is left as written.
std::string script_safe(std::string json_text);

}  // namespace lumivane::json
