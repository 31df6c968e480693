/*
 * Decodes and cleans outside text: lossy_utf8 walks the input with sequence_length, copying each
 * run of well-formed bytes in one append and putting one replacement where each ill-formed subpart
 * was. trim_white_space decodes code points forward from the start and backward from the end,
 * through decode and previous_start, to drop White_Space at both ends. equals_ignoring_ascii_case
 * stands apart and folds only A to Z. Nothing keeps state between calls.
 */
#include "foundation/support/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace lumivane {

namespace {

// U+FFFD in UTF-8, appended once for each ill-formed subpart, never once per byte.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of `bytes` (1 to 4), or the length of its
// maximal ill-formed subpart negated (-1 to -3), as Unicode's conformance chapter counts them.
int sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  int length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and values past
    // U+10FFFF (F4); only the second byte gets them.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // A sequence cut short by the end of input counts its valid bytes as one subpart: E2 82 at the
    // end answers -2, so both bytes become a single U+FFFD.
    if (static_cast<std::size_t>(i) >= bytes.size()) return -i;
    const std::uint8_t next = byte(static_cast<std::size_t>(i));
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    // The bad byte is not consumed: E0 80 answers -1, and the 80 is then judged on its own as a
    // lead byte and replaced again.
    if (next < lo || next > hi) return -i;
  }
  return length;
}

// The code point that starts `text` (valid UTF-8) and its length.
std::pair<char32_t, std::size_t> decode(std::string_view text) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(text[i]));
  };
  const char32_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0 && text.size() >= 2) return {((lead & 0x1F) << 6) | (byte(1) & 0x3F), 2};
  if (lead < 0xF0 && text.size() >= 3) {
    return {((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F), 3};
  }
  if (text.size() >= 4) {
    return {((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                (byte(3) & 0x3F),
            4};
  }
  // Reached only for a sequence cut short, which valid input never holds; it takes the rest of the
  // text.
  return {0xFFFD, text.size()};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Start of the code point that ends at `end` (exclusive).
std::size_t previous_start(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  // Steps back over at most three continuation bytes: for C3 A9 with end 2, start goes from 1 to
  // 0.
  while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80 && end - start < 4) {
    --start;
  }
  return start;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t clean = 0;  // start of the run of valid bytes not yet copied
  std::size_t i = 0;
  while (i < bytes.size()) {
    const int length = sequence_length(bytes.substr(i));
    if (length > 0) {
      i += static_cast<std::size_t>(length);
      continue;
    }
    // Copies the pending valid run before the replacement, then restarts the run just after the
    // subpart.
    text.append(bytes.substr(clean, i - clean));
    text.append(replacement);
    i += static_cast<std::size_t>(-length);
    clean = i;
  }
  text.append(bytes.substr(clean));
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = decode(text.substr(begin));
    if (!is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  // Stops at begin, so text that is all white space gives an empty view; the result always views
  // the caller's bytes.
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    if (!is_white_space(decode(text.substr(start, end - start)).first)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // The size check comes first so std::equal stays within b; bytes outside A to Z must match
  // exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace lumivane
