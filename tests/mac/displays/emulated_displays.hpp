// One temporary HOME for the whole test program, and a way to give the emulated Mac a set of
// displays for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/mac/machine.hpp"

namespace lumivane::displays::testing {

using Json = nlohmann::json;

// A display record of the emulated Mac: no name, no maker, no serial, 60 Hz, no menu bar;
// `extra` replaces or adds members.
inline Json display(std::uint32_t id, double x, double y, double w, double h,
                    Json extra = Json::object()) {
  Json record = {{"id", id},
                 {"name", nullptr},
                 {"vendor", 0},
                 {"model", 0},
                 {"serial", 0},
                 {"builtin", false},
                 {"bounds", {{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
                 {"physical_mm", {{"w", 0.0}, {"h", 0.0}}},
                 {"mode", {{"width", 0}, {"height", 0}, {"refresh", 60.0}}},
                 {"menu_bar", 0}};
  record.update(extra);
  return record;
}

// The vendor number whose plug-and-play code is these three letters.
constexpr std::uint32_t vendor_of(const char (&code)[4]) {
  return static_cast<std::uint32_t>(((code[0] & 31) << 10) | ((code[1] & 31) << 5) |
                                    (code[2] & 31));
}

class EmulatedDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reset = mac::machine::reset();
    ASSERT_TRUE(reset) << reset.error();
  }

  // Replaces the active displays; the Dock stays on the main display unless `dock` names one.
  static void set_displays(Json displays, Json dock = nullptr) {
    auto done = mac::machine::update([&](mac::machine::Document& doc) {
      doc["displays"] = displays;
      doc["dock_display"] = dock;
    });
    ASSERT_TRUE(done) << done.error();
  }

  static void add_fault(Json fault) {
    auto done = mac::machine::add_fault(std::move(fault));
    ASSERT_TRUE(done) << done.error();
  }
};

}  // namespace lumivane::displays::testing
