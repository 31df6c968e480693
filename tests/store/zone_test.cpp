/*
 * Tests reading a Zone from a value parsed by json::parse_arguments, and the "z:" menu id form of
 * a zone. A zone reads from an object with x, y, w and h, or from an array of up to four numbers,
 * with anything absent set to 0. zone_menu_id writes the four numbers as shortest plain decimals.
 * zone_from_menu_id reads them back, skipping pieces that read_decimal refuses and accepting the
 * result only when exactly four numbers remain.
 */
#include "src/store/zone.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "foundation/json/parse.hpp"
#include "foundation/json/record_read.hpp"
#include "foundation/support/number.hpp"

namespace lumivane {
namespace {

std::expected<Zone, std::string> zone_of(const char* text) {
  return json::read_value<Zone>(*json::parse_arguments(text));
}

TEST(ReadZone, ObjectsAndArrays) {
  EXPECT_EQ(*zone_of("[0, 0, 0.5, 1]"), *zone_of(R"({"x": 0, "y": 0, "w": 0.5, "h": 1})"));
  EXPECT_EQ(*zone_of("[0.5]"), (Zone{0.5, 0, 0, 0}));
  EXPECT_EQ(*zone_of("[]"), Zone{});
  // Unknown keys are ignored even when their value has the wrong type, as "width" does here.
  EXPECT_EQ(*zone_of(R"({"x": 0.5, "w": 0.5, "width": "x"})"), (Zone{0.5, 0, 0.5, 0}));
  EXPECT_EQ(*zone_of("{}"), Zone{});
}

TEST(ReadZone, Refusals) {
  EXPECT_EQ(zone_of("[1, 2, 3, 4, 5]").error(),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(zone_of("[1, \"2\"]").error(), "invalid type: string \"2\", expected f64");
  // Members are examined in byte order: h before x.
  EXPECT_EQ(zone_of(R"({"x": "a", "h": null})").error(), "invalid type: null, expected f64");
  // Every non-container value is refused, and the message names its kind.
  EXPECT_EQ(zone_of("null").error(), "invalid type: null, expected struct Zone");
  EXPECT_EQ(zone_of("true").error(), "invalid type: boolean `true`, expected struct Zone");
  EXPECT_EQ(zone_of("1").error(), "invalid type: integer `1`, expected struct Zone");
  EXPECT_EQ(zone_of("\"z\"").error(), "invalid type: string \"z\", expected struct Zone");
}

TEST(ZoneMenuId, ShortestPlainDecimals) {
  EXPECT_EQ(zone_menu_id({0, 0, 0.5, 1}), "z:0,0,0.5,1");
  EXPECT_EQ(zone_menu_id({1.0 / 3, 0, 2.0 / 3, 1}), "z:0.3333333333333333,0,0.6666666666666666,1");
  // Very small and very large values are written out in full digits, never with an exponent.
  EXPECT_EQ(zone_menu_id({1e-7, 1e20, 0.25, 2}), "z:0.0000001,100000000000000000000,0.25,2");
  // What the id carries reads back to the very same zone.
  const double third = 1.0 / 3;
  EXPECT_EQ(zone_from_menu_id(zone_menu_id({third, 0, third, 1})), (Zone{third, 0, third, 1}));
}

TEST(ZoneMenuId, Reads) {
  struct Case {
    const char* rest;
    std::optional<Zone> zone;
  };
  // "+1,-2,.5,5." shows that a sign and a leading or trailing dot are accepted. -1e-999 underflows
  // to -0.0, and INF, -Infinity and 1e999 give infinities.
  const Case cases[] = {
      {"0,0,0.5,1", Zone{0, 0, 0.5, 1}},
      {"0,0,0.5,1,2", std::nullopt},        // five numbers
      {"0,x,0,0.5,1", Zone{0, 0, 0.5, 1}},  // the unreadable piece is skipped
      {" 0,0,0.5,1", std::nullopt},         // a space spoils the first piece: three remain
      {"", std::nullopt},
      {",,,", std::nullopt},  // four empty pieces
      {"0,,0,0.5,1", Zone{0, 0, 0.5, 1}},
      {"+1,-2,.5,5.", Zone{1, -2, 0.5, 5}},
      {"1e1,1E-1,2e+1,0", Zone{10, 0.1, 20, 0}},
      {"1e,1,1,1", std::nullopt},  // an exponent needs digits
      {"0x10,1,1,1", std::nullopt},
      {"1..2,1,1,1", std::nullopt},
      {"INF,-Infinity,1e999,-1e-999",
       Zone{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(), -0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(zone_from_menu_id(std::string("z:") + c.rest), c.zone);
  }
  EXPECT_EQ(zone_from_menu_id("0,0,0.5,1"), std::nullopt);  // no "z:"
  EXPECT_EQ(zone_from_menu_id("a:0,0,0.5,1"), std::nullopt);
  // NaN is checked apart from the table, since NaN never compares equal under EXPECT_EQ.
  const auto with_nan = zone_from_menu_id("z:nan,NaN,0,1");
  ASSERT_TRUE(with_nan);
  EXPECT_TRUE(std::isnan(with_nan->x) && std::isnan(with_nan->y));
  // read_decimal must take the whole string as one number: trailing spaces, a lone sign or dot, an
  // exponent with no digits before it, partial words, a NaN with a payload and a comma are all
  // refused.
  for (const char* refused : {"", ".", "-", "+", "1 ", "e5", "infinit", "nan(1)", "1,5"}) {
    EXPECT_EQ(read_decimal(refused), std::nullopt) << refused;
  }
}

}  // namespace
}  // namespace lumivane
