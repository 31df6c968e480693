// Text from the outside world: bytes decoded as UTF-8 without ever failing, and trimmed.
#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// The bytes as UTF-8, each invalid sequence (a maximal ill-formed subpart) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The text without the Unicode White_Space characters at either end. Expects valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Whether the two texts are equal once ASCII letters are folded to one case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace lumivane
