// The display list the interface shows: one DisplayInfo per active display, named, measured,
// sorted and numbered, with the user's aliases.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/record.hpp"
#include "src/mac/displays/identities.hpp"

namespace lumivane::displays {

struct DisplayInfo {
  std::string id;
  std::string name;      // the screen's name, else "Écran intégré" / "Écran externe"
  std::string gdi_name;  // the display number in decimal
  bool active = true;
  bool primary = false;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t refresh = 0;  // hertz; 0 without a current mode
  bool internal = false;
  std::uint32_t number = 0;  // position in the sorted list, from 1
  std::string alias;
  std::string connector;  // "Intégré" for a built-in display
  std::uint32_t width_mm = 0, height_mm = 0;
  float inches = 0;
  std::string brand;
  std::string model;
  friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// Written with the keys in the order the interface reads them.
constexpr auto json_record(json::Of<DisplayInfo>) {
  return json::record(
      json::field("id", &DisplayInfo::id), json::field("name", &DisplayInfo::name),
      json::field("gdiName", &DisplayInfo::gdi_name), json::field("active", &DisplayInfo::active),
      json::field("primary", &DisplayInfo::primary), json::field("x", &DisplayInfo::x),
      json::field("y", &DisplayInfo::y), json::field("width", &DisplayInfo::width),
      json::field("height", &DisplayInfo::height), json::field("refresh", &DisplayInfo::refresh),
      json::field("internal", &DisplayInfo::internal), json::field("number", &DisplayInfo::number),
      json::field("alias", &DisplayInfo::alias), json::field("connector", &DisplayInfo::connector),
      json::field("widthMm", &DisplayInfo::width_mm),
      json::field("heightMm", &DisplayInfo::height_mm), json::field("inches", &DisplayInfo::inches),
      json::field("brand", &DisplayInfo::brand), json::field("model", &DisplayInfo::model));
}

// Display aliases by identifier, as the settings hold them.
using Aliases = std::map<std::string, std::string>;

struct VendorBrand {
  std::string_view brand;    // "" when the code is not in the table
  std::array<char, 3> code;  // the plug-and-play code, letters '@' to '_'
};

// The maker behind a vendor number read as a three-letter plug-and-play code.
VendorBrand vendor_brand(std::uint32_t vendor);

// Primary first, then by x, then by y; stable.
void sort_displays(std::vector<DisplayInfo>& displays);

// The name without a leading brand (compared without regard to ASCII case), trimmed; the whole
// name when the brand is empty or does not lead.
std::string model_from_name(std::string_view name, std::string_view brand);

// Diagonal in inches of a size in whole millimetres; 0 when either side is 0.
float diagonal_inches(std::uint32_t width_mm, std::uint32_t height_mm);

// The active displays, sorted and numbered, aliases taken from a fresh copy of the settings.
// Never fails.
std::vector<DisplayInfo> enumerate_displays();

// The same from identities already taken and these aliases.
std::vector<DisplayInfo> enumerate_displays(std::span<const DisplayIdentity> identities,
                                            const Aliases& aliases);

}  // namespace lumivane::displays
