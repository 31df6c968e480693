#include "src/store/zone.hpp"

#include <gtest/gtest.h>

#include "foundation/json/parse.hpp"
#include "foundation/json/record_read.hpp"

namespace lumivane {
namespace {

std::expected<Zone, std::string> zone_of(const char* text) {
  return json::read_value<Zone>(*json::parse_arguments(text));
}

TEST(ReadZone, ObjectsAndArrays) {
  EXPECT_EQ(*zone_of("[0, 0, 0.5, 1]"), *zone_of(R"({"x": 0, "y": 0, "w": 0.5, "h": 1})"));
  EXPECT_EQ(*zone_of("[0.5]"), (Zone{0.5, 0, 0, 0}));
  EXPECT_EQ(*zone_of("[]"), Zone{});
  EXPECT_EQ(*zone_of(R"({"x": 0.5, "w": 0.5, "width": "x"})"), (Zone{0.5, 0, 0.5, 0}));
  EXPECT_EQ(*zone_of("{}"), Zone{});
}

TEST(ReadZone, Refusals) {
  EXPECT_EQ(zone_of("[1, 2, 3, 4, 5]").error(),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(zone_of("[1, \"2\"]").error(), "invalid type: string \"2\", expected f64");
  // Members are examined in byte order: h before x.
  EXPECT_EQ(zone_of(R"({"x": "a", "h": null})").error(), "invalid type: null, expected f64");
  EXPECT_EQ(zone_of("null").error(), "invalid type: null, expected struct Zone");
  EXPECT_EQ(zone_of("true").error(), "invalid type: boolean `true`, expected struct Zone");
  EXPECT_EQ(zone_of("1").error(), "invalid type: integer `1`, expected struct Zone");
  EXPECT_EQ(zone_of("\"z\"").error(), "invalid type: string \"z\", expected struct Zone");
}

}  // namespace
}  // namespace lumivane
