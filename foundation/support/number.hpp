// Decimal numbers as tools and the menu's ids write them, read alike whatever the locale.
#pragma once

#include <optional>
#include <string_view>

namespace lumivane {

// An optional sign, then digits with at most one point (one digit at least) and an optional
// exponent ("e" or "E", an optional sign, digits), or "inf", "infinity", "nan" in any ASCII case;
// nothing else (no blanks, no hex). Beyond the double range: a signed infinity or zero.
std::optional<double> read_decimal(std::string_view text);

}  // namespace lumivane
