/*
 * Builds the display list the interface shows. enumerate_displays turns each display identity into
 * a DisplayInfo through describe, which reads size, refresh, vendor and primary status from
 * CoreGraphics. It then sorts the list and numbers it from 1. vendor_brand, model_from_name and
 * diagonal_inches derive the brand, the model and the inches from raw values. The overload without
 * arguments gathers the identities and aliases itself.
 */
#include "src/mac/displays/display_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/json/record.hpp"
#include "foundation/support/utf8.hpp"
#include "platform/mac/cg.hpp"
#include "src/mac/displays/convert.hpp"
#include "src/mac/displays/texts.hpp"
#include "src/store/store.hpp"

namespace lumivane::displays {

namespace {

struct VendorEntry {
  std::string_view code;
  std::string_view brand;
};

// Searched linearly by three-letter code; the first matching entry wins, and a code absent here
// leaves the brand empty.
constexpr VendorEntry vendor_table[] = {
    {"APP", "Apple"},     {"DEL", "Dell"},   {"SAM", "Samsung"},   {"SEC", "Samsung"},
    {"GSM", "LG"},        {"IVM", "iiyama"}, {"AUS", "ASUS"},      {"BNQ", "BenQ"},
    {"ACR", "Acer"},      {"HWP", "HP"},     {"PHL", "Philips"},   {"AOC", "AOC"},
    {"VSC", "ViewSonic"}, {"LEN", "Lenovo"}, {"MSI", "MSI"},       {"GBT", "Gigabyte"},
    {"HWV", "Huawei"},    {"XMI", "Xiaomi"}, {"ENC", "EIZO"},      {"NEC", "NEC"},
    {"SNY", "Sony"},      {"HPN", "HP"},     {"MEI", "Panasonic"}, {"SHP", "Sharp"},
    {"BOE", "BOE"},       {"LGD", "LG"},
};

// Only A to Z change, so multibyte UTF-8 bytes pass through the brand comparison unaltered.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

DisplayInfo describe(const DisplayIdentity& identity, std::uint32_t main_display,
                     const Aliases& aliases) {
  const std::uint32_t display = identity.display_id;
  DisplayInfo info;
  info.id = identity.id;
  info.internal = mac::cg::display_is_builtin(display);

  const auto size = mac::cg::display_screen_size(display);
  info.width_mm = round_to<std::uint32_t>(size.width);
  info.height_mm = round_to<std::uint32_t>(size.height);
  info.inches = diagonal_inches(info.width_mm, info.height_mm);

  if (const auto mode = mac::cg::copy_display_mode(display)) {
    info.refresh = round_to<std::uint32_t>(mode->refresh_rate);
  }

  // The model is derived from the brand the vendor table gave; the fallback brand set below for a
  // built-in display takes no part in it.
  info.brand = vendor_brand(mac::cg::display_vendor_number(display)).brand;
  if (identity.screen && !identity.screen->name.empty()) {
    info.name = identity.screen->name;
  } else {
    info.name = info.internal ? texts::builtin_name : texts::external_name;
  }
  info.model = model_from_name(info.name, info.brand);
  if (auto alias = aliases.find(info.id); alias != aliases.end()) info.alias = alias->second;
  info.gdi_name = std::to_string(display);
  if (info.internal) {
    info.connector = texts::builtin_connector;
    if (info.brand.empty()) info.brand = "Apple";
  }

  info.x = round_to<std::int32_t>(identity.bounds.x);
  info.y = round_to<std::int32_t>(identity.bounds.y);
  info.width = round_to<std::uint32_t>(identity.bounds.w);
  info.height = round_to<std::uint32_t>(identity.bounds.h);
  info.active = true;
  // The main display number is read once by the caller, so every entry of one list is compared
  // against the same value.
  info.primary = display == main_display;
  return info;
}

}  // namespace

VendorBrand vendor_brand(std::uint32_t vendor) {
  // Each letter is a 5-bit field ORed with 0x40. A vendor of (1 << 10) | (2 << 5) | 3 = 1091 gives
  // the fields 1, 2 and 3, so the code is "ABC"; that code is not in the table, so the brand stays
  // empty.
  auto letter = [vendor](int shift) { return static_cast<char>(((vendor >> shift) & 31) | 0x40); };
  VendorBrand result{{}, {letter(10), letter(5), letter(0)}};
  const std::string_view code(result.code.data(), result.code.size());
  for (const auto& entry : vendor_table) {
    if (entry.code == code) {
      result.brand = entry.brand;
      break;
    }
  }
  return result;
}

void sort_displays(std::vector<DisplayInfo>& displays) {
  std::ranges::stable_sort(displays, [](const DisplayInfo& a, const DisplayInfo& b) {
    // Returning a.primary when the flags differ puts the primary display ahead. Ties fall through
    // to x, then y, and displays with equal x and y keep their input order because the sort is
    // stable.
    if (a.primary != b.primary) return a.primary;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
}

// The brands are ASCII, so a match ends on a character boundary whatever the name holds.
std::string model_from_name(std::string_view name, std::string_view brand) {
  // The size check comes first, so the brand-length prefix taken from the name is always complete.
  if (brand.empty() || name.size() < brand.size() ||
      !std::ranges::equal(name.substr(0, brand.size()), brand, {}, ascii_lower, ascii_lower)) {
    return std::string(name);
  }
  return std::string(trim_white_space(name.substr(brand.size())));
}

float diagonal_inches(std::uint32_t width_mm, std::uint32_t height_mm) {
  if (width_mm == 0 || height_mm == 0) return 0;
  // The squares are taken in 64 bits, because a 32-bit millimetre value squared can overflow 32
  // bits.
  const std::uint64_t w2 = std::uint64_t{width_mm} * width_mm;
  const std::uint64_t h2 = std::uint64_t{height_mm} * height_mm;
  // Exact whenever the sum fits in 64 bits, as it does for every real display.
  const float sum = w2 <= std::numeric_limits<std::uint64_t>::max() - h2
                        ? static_cast<float>(w2 + h2)
                        : static_cast<float>(static_cast<double>(w2) + static_cast<double>(h2));
  // For 600 × 340 mm the sum is 475600 and its root about 689.6 mm. Dividing by 25.4 mm per inch
  // gives about 27.15.
  return std::sqrt(sum) / 25.4f;
}

std::vector<DisplayInfo> enumerate_displays(std::span<const DisplayIdentity> identities,
                                            const Aliases& aliases) {
  const std::uint32_t main_display = mac::cg::main_display();
  std::vector<DisplayInfo> displays;
  displays.reserve(identities.size());
  for (const auto& identity : identities) {
    displays.push_back(describe(identity, main_display, aliases));
  }
  sort_displays(displays);
  // Numbering follows the sorted order, so when a primary display is present it is always number
  // 1.
  for (std::size_t i = 0; i < displays.size(); ++i) {
    displays[i].number = static_cast<std::uint32_t>(i + 1);
  }
  return displays;
}

std::vector<DisplayInfo> enumerate_displays() {
  const Aliases aliases = std::move(settings_snapshot().displays.aliases);
  const auto identities = display_identities();
  return enumerate_displays(identities, aliases);
}

}  // namespace lumivane::displays
