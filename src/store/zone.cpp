/*
 * Turns zones into menu ids and back. The four coordinates are written after "z:", separated by
 * commas; parsing keeps the pieces that read as numbers and needs exactly four.
 */
#include "src/store/zone.hpp"

#include <array>
#include <charconv>

#include "foundation/support/number.hpp"

namespace lumivane {
namespace {

void append_number(std::string& out, double value) {
  std::array<char, 400> buffer;  // fixed notation of the largest double fits
  // No precision is given, so to_chars writes the shortest fixed form that reads back to the same
  // double: 0.5 gives "0.5" and 1.0 gives "1".
  const auto done =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  out.append(buffer.data(), done.ptr);
}

}  // namespace

std::string zone_menu_id(const Zone& zone) {
  std::string id = "z:";
  append_number(id, zone.x);
  id += ',';
  append_number(id, zone.y);
  id += ',';
  append_number(id, zone.w);
  id += ',';
  append_number(id, zone.h);
  return id;
}

std::optional<Zone> zone_from_menu_id(std::string_view id) {
  if (!id.starts_with("z:")) return std::nullopt;
  std::string_view rest = id.substr(2);
  std::array<double, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    const std::size_t comma = rest.find(',');
    // A piece that read_decimal refuses is skipped rather than failing the parse, so only the
    // count of readable pieces decides the result; a fifth readable piece fails at once.
    if (const auto number = read_decimal(rest.substr(0, comma))) {
      if (count == numbers.size()) return std::nullopt;  // a fifth number
      numbers[count++] = *number;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count != numbers.size()) return std::nullopt;
  return Zone{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace lumivane
