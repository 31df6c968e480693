/*
 * Produces JSON text. Free functions format floats, integers and string literals, and Writer
 * appends values to a caller's string. Writer tracks the nesting level, whether the current
 * container is still empty (first_) and whether a key was just written (after_key_), and from
 * these it places commas, colons and, in the indented layout, line breaks with two spaces per
 * level. Calls must follow JSON's shape: begin and end calls paired, and each value inside an
 * object preceded by key. value walks a parsed tree through the same calls, and script_safe
 * escapes U+2028 and U+2029.
 */
#include "foundation/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace lumivane::json {

namespace {

// Lays out shortest round-trip digits with the power of ten `p` of the first digit.
void append_float_digits(std::string& out, std::string_view digits, int p, int plain_low,
                         int plain_high) {
  const int count = static_cast<int>(digits.size());
  // With digits "125" and the f64 range -5..15: p=-3 gives "0.00125", p=1 gives "12.5", p=4 gives
  // "12500.0", and p=16 falls through to "1.25e+16".
  if (p >= plain_low && p <= plain_high) {
    if (p < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-p - 1), '0');
      out += digits;
    } else if (p < count - 1) {
      out.append(digits.substr(0, static_cast<std::size_t>(p + 1)));
      out += '.';
      out.append(digits.substr(static_cast<std::size_t>(p + 1)));
    } else {
      out += digits;
      out.append(static_cast<std::size_t>(p + 1 - count), '0');
      out += ".0";
    }
    return;
  }
  // The exponent is written without leading zeros and always with a sign, as in "e+16" or "e-7".
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits.substr(1));
  }
  out += p < 0 ? "e-" : "e+";
  std::array<char, 8> exponent{};
  auto [end, ec] = std::to_chars(exponent.data(), exponent.data() + exponent.size(), std::abs(p));
  out.append(exponent.data(), end);
}

template <class Float>
void append_float(std::string& out, Float value, int plain_low, int plain_high) {
  // Non-finite values have no JSON form and are written as null; zero is handled before to_chars
  // so that its sign survives as "-0.0", which the reader takes back as a float.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Scientific form of the shortest round-trip digits: "-d.ddde+XX".
  std::array<char, 64> text{};
  // Without a precision, to_chars gives the shortest digits that read back to the same value:
  // 1234.5 gives "1.2345e+03", from which the loop collects 12345 and p becomes 3, laid out as
  // "1234.5".
  auto [end, ec] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  std::string_view scientific(text.data(), static_cast<std::size_t>(end - text.data()));
  if (scientific.front() == '-') {
    out += '-';
    scientific.remove_prefix(1);
  }
  const auto e = scientific.find('e');
  std::array<char, 32> digits{};
  std::size_t count = 0;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits[count++] = c;
  }
  int p = 0;
  auto exponent = scientific.substr(e + 1);
  const bool negative = exponent.front() == '-';
  // The sign character is removed first because from_chars does not accept a leading '+'.
  exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), p);
  if (negative) p = -p;
  append_float_digits(out, std::string_view(digits.data(), count), p, plain_low, plain_high);
}

constexpr std::array<char, 16> hex_digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

template <class Integer>
void append_integer(std::string& out, Integer value) {
  std::array<char, 24> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
  out.append(text.data(), end);
}

}  // namespace

// Plain notation covers first-digit powers -5..15 for f64 and -6..12 for f32; outside those ranges
// the scientific form is used.
void append_f64(std::string& out, double value) { append_float(out, value, -5, 15); }

void append_f32(std::string& out, float value) { append_float(out, value, -6, 12); }

void append_string_literal(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0xF];
    }
  }
  out.append(text.substr(run));
  out += '"';
}

std::string string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string_literal(out, text);
  return out;
}

void Writer::line_break() {
  out_ += '\n';
  // Indentation is two spaces per open container: inside two levels a line starts with four
  // spaces.
  out_.append(static_cast<std::size_t>(level_) * 2, ' ');
}

// A value gets nothing before it right after a key (the key already placed the comma and line
// break) or at the top level; otherwise it gets a comma unless it is the container's first item,
// then a line break when indented.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (level_ == 0) return;
  if (!first_) out_ += ',';
  first_ = false;
  if (layout_ == Layout::indented) line_break();
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  ++level_;
  first_ = true;
}

void Writer::end_object() {
  --level_;
  // A first_ that is still true means the container got no item, so it closes right away as {} on
  // the same line.
  if (!first_ && layout_ == Layout::indented) line_break();
  out_ += '}';
  // Clearing first_ is for the enclosing container, which has just received this container as an
  // item and needs a comma before the next one.
  first_ = false;
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  ++level_;
  first_ = true;
}

void Writer::end_array() {
  --level_;
  if (!first_ && layout_ == Layout::indented) line_break();
  out_ += ']';
  first_ = false;
}

// The key goes through before_value so it receives the comma and indentation; after_key_ then
// makes the value that follows skip them.
void Writer::key(std::string_view name) {
  before_value();
  append_string_literal(out_, name);
  out_ += layout_ == Layout::indented ? ": " : ":";
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
  before_value();
  append_integer(out_, value);
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  append_integer(out_, value);
}

void Writer::f64(double value) {
  before_value();
  append_f64(out_, value);
}

void Writer::f32(float value) {
  before_value();
  append_f32(out_, value);
}

void Writer::string(std::string_view text) {
  before_value();
  append_string_literal(out_, text);
}

// The text is inserted without any check, so it must be exactly one complete value for the output
// to stay valid JSON.
void Writer::json_text(std::string_view text) {
  before_value();
  out_ += text;
}

// Object members are written in the order that items() gives them, which for nlohmann::json is
// ascending key order.
void Writer::value(const nlohmann::json& parsed) {
  using Type = nlohmann::json::value_t;
  switch (parsed.type()) {
    case Type::object:
      begin_object();
      for (const auto& [name, member] : parsed.items()) {
        key(name);
        value(member);
      }
      end_object();
      break;
    case Type::array:
      begin_array();
      for (const auto& element : parsed) value(element);
      end_array();
      break;
    case Type::string:
      string(parsed.get_ref<const std::string&>());
      break;
    case Type::boolean:
      boolean(parsed.get<bool>());
      break;
    case Type::number_integer:
      integer(parsed.get<std::int64_t>());
      break;
    case Type::number_unsigned:
      unsigned_integer(parsed.get<std::uint64_t>());
      break;
    case Type::number_float:
      f64(parsed.get<double>());
      break;
    case Type::binary:  // never produced by our parser
    case Type::discarded:
    case Type::null:
      null();
      break;
  }
}

std::string to_text(const nlohmann::json& parsed, Layout layout) {
  std::string out;
  Writer writer(out, layout);
  writer.value(parsed);
  return out;
}

std::string script_safe(std::string json_text) {
  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; outside strings they cannot occur in JSON.
  std::string out;
  out.reserve(json_text.size());
  // The test i + 2 < size ensures both following bytes exist; i += 2, together with the loop's
  // ++i, moves past the whole three-byte sequence.
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    if (json_text[i] == '\xE2' && i + 2 < json_text.size() && json_text[i + 1] == '\x80' &&
        (json_text[i + 2] == '\xA8' || json_text[i + 2] == '\xA9')) {
      out += json_text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += json_text[i];
    }
  }
  return out;
}

}  // namespace lumivane::json
