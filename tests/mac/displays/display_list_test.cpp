// The display list: vendor table, model, size, refresh, order, numbers and aliases.
#include "src/mac/displays/display_list.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/json/writer.hpp"
#include "tests/mac/displays/emulated_displays.hpp"

namespace lumivane::displays {
namespace {

using testing::display;
using testing::EmulatedDisplays;
using testing::Json;
using testing::vendor_of;

// Writes the float through the JSON writer, so tests compare the exact written text, such as "0.0"
// for zero.
std::string f32_text(float value) {
  std::string text;
  json::append_f32(text, value);
  return text;
}

// The vendor number packs three 5-bit letters, with 1 standing for A. "APP" gives (1 << 10) | (16
// << 5) | 16 = 0x610, and "DEL" gives 0x10ac. Letter value 0 reads as '@' and 31 as '_'. A code in
// no table gives an empty brand.
TEST(VendorBrand, ReadsThePlugAndPlayCode) {
  struct Case {
    std::uint32_t vendor;
    const char* brand;
    const char* code;
  };
  const Case cases[] = {
      {vendor_of("APP"), "Apple", "APP"},
      {0x610, "Apple", "APP"},
      {0x10ac, "Dell", "DEL"},
      {vendor_of("GSM"), "LG", "GSM"},
      {vendor_of("LGD"), "LG", "LGD"},
      {vendor_of("SAM"), "Samsung", "SAM"},
      {vendor_of("SEC"), "Samsung", "SEC"},
      {vendor_of("HWP"), "HP", "HWP"},
      {vendor_of("HPN"), "HP", "HPN"},
      {vendor_of("ENC"), "EIZO", "ENC"},
      {vendor_of("IVM"), "iiyama", "IVM"},
      {vendor_of("ZZZ"), "", "ZZZ"},
      {0, "", "@@@"},
      {0x7fff, "", "___"},
      {0xffff0000 | vendor_of("DEL"), "Dell", "DEL"},  // bits above the code are ignored
  };
  for (const auto& c : cases) {
    const auto found = vendor_brand(c.vendor);
    EXPECT_EQ(found.brand, c.brand) << c.vendor;
    EXPECT_EQ(std::string_view(found.code.data(), 3), c.code) << c.vendor;
  }
}

// The brand is cut from the start of the name without regard to case, and blanks around the rest
// are trimmed. No word boundary is needed, so "Dellwood 24" keeps "wood 24". A name shorter than
// the brand, a brand at the end, an accented first letter or an empty brand leaves the name whole.
TEST(ModelFromName, CutsALeadingBrandWhateverItsCase) {
  struct Case {
    const char* name;
    const char* brand;
    const char* model;
  };
  const Case cases[] = {
      {"DELL U2720Q", "Dell", "U2720Q"},
      {"Dell", "Dell", ""},
      {"LG   UltraFine  ", "LG", "UltraFine"},
      {"Apple\u00a0Studio Display", "Apple", "Studio Display"},  // no-break space trimmed
      {"Dellwood 24", "Dell", "wood 24"},
      {"Del", "Dell", "Del"},
      {"U2720Q DELL", "Dell", "U2720Q DELL"},
      {"Écran externe", "", "Écran externe"},
      {"ÉIZO FlexScan", "EIZO", "ÉIZO FlexScan"},  // É is not E
      {"", "HP", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(model_from_name(c.name, c.brand), c.model) << c.name;
}

TEST(DiagonalInches, IsTakenOnWholeMillimetresAtSinglePrecision) {
  // Here sqrt(597² + 336²) = sqrt(469305) ≈ 685.06 mm, and 685.06 / 25.4 ≈ 26.97 inches.
  EXPECT_EQ(f32_text(diagonal_inches(597, 336)), "26.970804");
  EXPECT_EQ(f32_text(diagonal_inches(0, 0)), "0.0");
  // A zero on either side gives a zero diagonal, and the largest sizes still give a finite float.
  EXPECT_EQ(diagonal_inches(0, 336), 0.0f);
  EXPECT_EQ(diagonal_inches(597, 0), 0.0f);
  EXPECT_TRUE(std::isfinite(diagonal_inches(4294967295u, 4294967295u)));
}

DisplayInfo entry(const char* id, bool primary, std::int32_t x, std::int32_t y) {
  DisplayInfo info;
  info.id = id;
  info.primary = primary;
  info.x = x;
  info.y = y;
  return info;
}

std::string order_of(const std::vector<DisplayInfo>& displays) {
  std::string ids;
  for (const auto& d : displays) ids += d.id + std::string(" ");
  return ids;
}

// The primary comes first, then displays sort by ascending x, then ascending y. Equal positions
// keep their input order, as twin-a before twin-b. An x of INT32_MIN sorts first without
// overflowing the comparison.
TEST(SortDisplays, PutsThePrimaryFirstThenOrdersByXThenY) {
  std::vector<DisplayInfo> displays{entry("right", false, 2560, 0), entry("main", true, 0, 0),
                                    entry("left", false, -1920, 0)};
  sort_displays(displays);
  EXPECT_EQ(order_of(displays), "main left right ");

  displays = {entry("low", false, 100, 900),  entry("high", false, 100, -1080),
              entry("twin-a", false, 100, 5), entry("twin-b", false, 100, 5),
              entry("main", true, 500, 500),  entry("first", false, -2147483647 - 1, 0)};
  sort_displays(displays);
  EXPECT_EQ(order_of(displays), "main first high twin-a twin-b low ");
}

class DisplayList : public EmulatedDisplays {
 protected:
  static std::vector<DisplayInfo> list(const Aliases& aliases = {}) {
    // Screen data is gathered on the main thread, turned into identities, then combined with the
    // aliases into the list.
    const auto screens = screens_on_main_thread();
    const auto identities = display_identities(screens);
    return enumerate_displays(identities, aliases);
  }
  static std::vector<DisplayInfo> list_without_screens() {
    // An empty span stands for no screen data, so names fall back to the display's kind.
    const auto identities = display_identities(std::span<const ScreenInfo>());
    return enumerate_displays(identities, {});
  }
};

// Without screen data, the record's own name is not used: "Retina" and "X" both give the built-in
// fallback name.
TEST_F(DisplayList, NamesDisplaysWithoutScreenDataByTheirKind) {
  set_displays({display(1, 0, 0, 1440, 900, {{"builtin", true}, {"name", "Retina"}}),
                display(2, 1440, 0, 1920, 1080, {{"name", "Autre"}}),
                display(3, 3360, 0, 1920, 1080,
                        {{"builtin", true}, {"vendor", vendor_of("DEL")}, {"name", "X"}})});
  const auto displays = list_without_screens();
  ASSERT_EQ(displays.size(), 3u);
  EXPECT_EQ(displays[0].name, "Écran intégré");
  EXPECT_EQ(displays[0].connector, "Intégré");
  EXPECT_EQ(displays[0].brand, "Apple");  // vendor code "@@@" is in no table
  EXPECT_EQ(displays[0].model, "Écran intégré");
  EXPECT_TRUE(displays[0].internal);
  EXPECT_EQ(displays[1].name, "Écran externe");
  EXPECT_EQ(displays[1].connector, "");
  EXPECT_EQ(displays[1].brand, "");
  EXPECT_EQ(displays[1].model, "Écran externe");
  EXPECT_FALSE(displays[1].internal);
  EXPECT_EQ(displays[2].brand, "Dell");  // a known maker stays, built-in or not
  EXPECT_EQ(displays[2].model, "Écran intégré");
}

// An empty screen name counts as none. "lg" equals its brand, so its model is empty. A brand in no
// table cuts nothing, even from a name that begins with a known maker.
TEST_F(DisplayList, TakesNamesFromScreensAndCutsTheMakersName) {
  set_displays(
      {display(1, 0, 0, 1440, 900, {{"name", ""}, {"builtin", true}}),
       display(2, 1440, 0, 2560, 1440, {{"name", "DELL U2720Q"}, {"vendor", vendor_of("DEL")}}),
       display(3, 4000, 0, 1920, 1080, {{"name", "lg"}, {"vendor", vendor_of("LGD")}}),
       display(4, 5920, 0, 1920, 1080,
               {{"name", "Samsung Odyssey"}, {"vendor", vendor_of("ZZZ")}})});
  const auto displays = list();
  ASSERT_EQ(displays.size(), 4u);
  EXPECT_EQ(displays[0].name, "Écran intégré");  // an empty screen name counts as none
  EXPECT_EQ(displays[1].name, "DELL U2720Q");
  EXPECT_EQ(displays[1].brand, "Dell");
  EXPECT_EQ(displays[1].model, "U2720Q");
  EXPECT_EQ(displays[2].brand, "LG");
  EXPECT_EQ(displays[2].model, "");
  EXPECT_EQ(displays[3].brand, "");
  EXPECT_EQ(displays[3].model, "Samsung Odyssey");
}

// Halves round away from zero: 1919.5 becomes 1920, -1440.5 becomes -1441, -0.5 becomes -1 and
// 59.5 becomes 60. A zero or null mode gives refresh 0. Values past the ranges clamp to the i32 or
// u32 limits, and negative sizes become 0.
TEST_F(DisplayList, RoundsRefreshSizeAndGeometryHalfAwayFromZero) {
  auto mode = [](Json refresh) { return Json{{"width", 1}, {"height", 1}, {"refresh", refresh}}; };
  set_displays({
      display(1, 0, 0, 1919.5, 1079.4,
              {{"mode", mode(59.94)}, {"physical_mm", {{"w", 596.5}, {"h", 336.4}}}}),
      display(2, -1440.5, -0.5, 1440, 900, {{"mode", mode(59.5)}}),
      display(3, 3000, 2.5, 10, 10, {{"mode", mode(0.0)}}),
      display(4, 4000, 0, 10, 10, {{"mode", nullptr}}),
      display(5, 3e9, -3e9, 1e12, -5, {{"physical_mm", {{"w", -3.0}, {"h", 1e12}}}}),
  });
  const auto displays = list_without_screens();
  ASSERT_EQ(displays.size(), 5u);
  // gdi_name is the display record's id written as text.
  EXPECT_EQ(displays[0].gdi_name, "1");
  EXPECT_EQ(displays[0].refresh, 60u);
  EXPECT_EQ(displays[0].width, 1920u);
  EXPECT_EQ(displays[0].height, 1079u);
  EXPECT_EQ(displays[0].width_mm, 597u);
  EXPECT_EQ(displays[0].height_mm, 336u);
  // The diagonal is taken from the rounded millimetres, 597 × 336, so it matches the diagonal test
  // exactly.
  EXPECT_EQ(f32_text(displays[0].inches), "26.970804");
  EXPECT_EQ(displays[1].gdi_name, "2");
  EXPECT_EQ(displays[1].x, -1441);
  EXPECT_EQ(displays[1].y, -1);
  EXPECT_EQ(displays[1].refresh, 60u);
  EXPECT_EQ(displays[1].inches, 0.0f);
  EXPECT_EQ(displays[2].y, 3);
  EXPECT_EQ(displays[2].refresh, 0u);
  EXPECT_EQ(displays[3].refresh, 0u);
  EXPECT_EQ(displays[4].x, 2147483647);
  EXPECT_EQ(displays[4].y, -2147483647 - 1);
  EXPECT_EQ(displays[4].width, 4294967295u);
  EXPECT_EQ(displays[4].height, 0u);
  EXPECT_EQ(displays[4].width_mm, 0u);
  EXPECT_EQ(displays[4].height_mm, 4294967295u);
  EXPECT_EQ(displays[4].inches, 0.0f);

  // Failing to read the mode once gives refresh 0 for that listing.
  add_fault({{"call", "cg.copy_display_mode"}, {"kind", "error"}, {"times", 1}});
  EXPECT_EQ(list_without_screens()[0].refresh, 0u);
}

// Display 2 sits at the origin and comes first. The rest go by x, then y: display 4 at (-1920,
// -1080), then display 3 at (-1920, 0), then display 1 at x 2560. Numbers count from 1 in list
// order.
TEST_F(DisplayList, PutsThePrimaryFirstAndNumbersFromOne) {
  set_displays({display(1, 2560, 0, 1920, 1080), display(2, 0, 0, 2560, 1440),
                display(3, -1920, 0, 1920, 1080), display(4, -1920, -1080, 1920, 1080)});
  const auto displays = list();
  ASSERT_EQ(displays.size(), 4u);
  const char* order[] = {"2", "4", "3", "1"};
  for (std::size_t i = 0; i < displays.size(); ++i) {
    EXPECT_EQ(displays[i].gdi_name, order[i]);
    EXPECT_EQ(displays[i].number, i + 1);
    EXPECT_EQ(displays[i].primary, i == 0);
    EXPECT_TRUE(displays[i].active);
  }
}

TEST_F(DisplayList, TakesAliasesByExactIdentifier) {
  set_displays({display(1, 0, 0, 1440, 900, {{"vendor", 0x610}, {"model", 0xa050}}),
                display(2, 1440, 0, 1920, 1080, {{"vendor", 0x10ac}, {"serial", 0x2b}})});
  // Alias keys must match the lowercase id exactly. "10AC-0-2B" misses "10ac-0-2b", and
  // "10ac-0-2c" names another serial.
  const auto displays =
      list({{"610-a050-u1", "Portable"}, {"10AC-0-2B", "Casse"}, {"10ac-0-2c", "Autre"}});
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].alias, "Portable");
  EXPECT_EQ(displays[1].id, "10ac-0-2b");
  EXPECT_EQ(displays[1].alias, "");
}

TEST_F(DisplayList, IsEmptyWithoutActiveDisplays) {
  set_displays(Json::array());
  // An empty list is written as "[]".
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(json::to_text(std::vector<DisplayInfo>{}), "[]");
}

}  // namespace
}  // namespace lumivane::displays
