/*
 * Checks the audio property calls of the simulated machine. A property is named by a selector,
 * scope and element built with address(), and it is read or written as object ids, 32-bit
 * integers, floats or name objects. The system object lists the devices and the default input and
 * output, and each device answers only for the directions and volume layout it has. The fixture
 * compares ca::live_objects() in SetUp and TearDown, so each name object obtained must be released
 * before the case ends.
 */
#include "platform/mac/coreaudio.hpp"

#include <gtest/gtest.h>

#include "tests/platform/mac/temp_home.hpp"

namespace lumivane::mac {
namespace {

namespace ca = coreaudio;
using machine::Document;

constexpr ca::ObjectId mic_id = 38, speakers_id = 46, air_pods_id = 64, dell_id = 71, yeti_id = 80;

// Scope defaults to global and element to main, which is the address used for system-wide and
// whole-device properties.
ca::PropertyAddress address(std::uint32_t selector, std::uint32_t scope = ca::scope::global,
                            std::uint32_t element = ca::element_main) {
  return {selector, scope, element};
}

class CoreAudio : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    live_before_ = ca::live_objects();
  }
  void TearDown() override {
    EXPECT_EQ(ca::live_objects(), live_before_) << "a name object was not released";
    TempHome::TearDown();
  }
  std::int64_t live_before_ = 0;
};

TEST_F(CoreAudio, SystemObjectListsDevicesAndDefaults) {
  auto size = ca::get_property_data_size(ca::system_object, address(ca::selector::devices));
  ASSERT_TRUE(size);
  // Five devices at 4 bytes per object id give 20 bytes.
  EXPECT_EQ(*size, 5u * 4);
  EXPECT_EQ(*ca::get_object_ids(ca::system_object, address(ca::selector::devices)),
            (std::vector<ca::ObjectId>{mic_id, speakers_id, air_pods_id, dell_id, yeti_id}));
  EXPECT_EQ(*ca::get_u32(ca::system_object, address(ca::selector::default_output)), speakers_id);
  EXPECT_EQ(*ca::get_u32(ca::system_object, address(ca::selector::default_input)), mic_id);

  auto name = ca::get_object(air_pods_id, address(ca::selector::name));
  // The outer result carries the status and the inner object can still be empty, so both are
  // checked.
  ASSERT_TRUE(name && *name);
  EXPECT_EQ((*name)->text(), "AirPods Pro de Camille");
  EXPECT_EQ(ca::get_object(999, address(ca::selector::name)).error(), ca::status::bad_object);
}

TEST_F(CoreAudio, DevicesHaveTheStreamsVolumesAndMutesOfTheirKind) {
  struct Row {
    ca::ObjectId device;
    std::uint32_t scope;
    // The byte size of the stream list in that scope: 4 for one stream, and 0 where the device has
    // no such direction.
    std::uint32_t streams_bytes;
    bool main_volume, channel_volume, mute;
  };
  const Row rows[] = {
      {speakers_id, ca::scope::output, 4, true, false, true},
      {speakers_id, ca::scope::input, 0, false, false, false},
      {mic_id, ca::scope::input, 4, true, false, true},
      {air_pods_id, ca::scope::output, 4, true, false, true},
      {air_pods_id, ca::scope::input, 4, true, false, true},
      {dell_id, ca::scope::output, 4, false, true, false},  // per channel, no mute
      {yeti_id, ca::scope::input, 4, true, false, false},   // no mute
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << "device " << r.device << " scope " << r.scope);
    EXPECT_EQ(*ca::get_property_data_size(r.device, address(ca::selector::streams, r.scope)),
              r.streams_bytes);
    // Element 0 is the main volume and element 1 a per-channel one; in each row a device has one
    // layout or the other.
    EXPECT_EQ(ca::has_property(r.device, address(ca::selector::volume_scalar, r.scope, 0)),
              r.main_volume);
    EXPECT_EQ(ca::has_property(r.device, address(ca::selector::volume_scalar, r.scope, 1)),
              r.channel_volume);
    EXPECT_EQ(ca::has_property(r.device, address(ca::selector::mute, r.scope)), r.mute);
  }
  EXPECT_FLOAT_EQ(*ca::get_f32(dell_id, address(ca::selector::volume_scalar, ca::scope::output, 2)),
                  0.7f);
  EXPECT_EQ(
      ca::get_f32(dell_id, address(ca::selector::volume_scalar, ca::scope::output, 0)).error(),
      ca::status::unknown_property);
  // Reading the float volume as a 32-bit integer fails on size rather than converting the value.
  EXPECT_EQ(
      ca::get_u32(speakers_id, address(ca::selector::volume_scalar, ca::scope::output)).error(),
      ca::status::bad_property_size);
}

TEST_F(CoreAudio, WritesClampCheckSettabilityAndDefaultsNeedStreams) {
  const auto volume = address(ca::selector::volume_scalar, ca::scope::output);
  // Writes outside 0..1 are clamped, so 1.5 reads back as 1.0 and -0.2 as 0.0; a mute of 7 reads
  // back as 1.
  EXPECT_EQ(ca::set_f32(speakers_id, volume, 1.5f), ca::status::ok);
  EXPECT_FLOAT_EQ(*ca::get_f32(speakers_id, volume), 1.0f);
  EXPECT_EQ(ca::set_f32(speakers_id, volume, -0.2f), ca::status::ok);
  EXPECT_FLOAT_EQ(*ca::get_f32(speakers_id, volume), 0.0f);
  EXPECT_EQ(ca::set_u32(mic_id, address(ca::selector::mute, ca::scope::input), 7), ca::status::ok);
  EXPECT_EQ(*ca::get_u32(mic_id, address(ca::selector::mute, ca::scope::input)), 1u);

  // devices[1] is the speakers; listing volume/0 as fixed in its output makes that property
  // unsettable, and writing it then fails with illegal_operation.
  change([](Document& doc) { doc["audio"]["devices"][1]["output"]["fixed"] = {"volume/0"}; });
  EXPECT_FALSE(*ca::is_property_settable(speakers_id, volume));
  EXPECT_EQ(ca::set_f32(speakers_id, volume, 0.5f), ca::status::illegal_operation);
  EXPECT_FALSE(*ca::is_property_settable(ca::system_object, address(ca::selector::devices)));

  const auto output = address(ca::selector::default_output);
  const auto input = address(ca::selector::default_input);
  // A default output must be a known device with output streams, so both the input-only device and
  // id 4242 give bad_device.
  EXPECT_EQ(ca::set_u32(ca::system_object, output, yeti_id), ca::status::bad_device);  // input only
  EXPECT_EQ(ca::set_u32(ca::system_object, output, 4242), ca::status::bad_device);
  EXPECT_EQ(ca::set_u32(ca::system_object, output, air_pods_id), ca::status::ok);
  EXPECT_EQ(ca::set_u32(ca::system_object, input, yeti_id), ca::status::ok);
  EXPECT_EQ(*ca::get_u32(ca::system_object, output), air_pods_id);
  EXPECT_EQ(*ca::get_u32(ca::system_object, input), yeti_id);
}

TEST_F(CoreAudio, InjectedFaultsShapeTheAnswer) {
  const auto name = address(ca::selector::name);
  const auto mute = address(ca::selector::mute, ca::scope::output);
  ASSERT_TRUE(machine::add_fault({{"call", "coreaudio.get"},
                                  {"match", {{"object", speakers_id}, {"selector", "lnam"}}},
                                  {"kind", "wrong_type"},
                                  {"times", 1}}));
  // wrong_type still returns an object, but its text() is empty.
  auto wrong = ca::get_object(speakers_id, name);
  ASSERT_TRUE(wrong && *wrong);
  EXPECT_FALSE((*wrong)->text());

  ASSERT_TRUE(machine::add_fault({{"call", "coreaudio.get"},
                                  {"match", {{"selector", "lnam"}}},
                                  {"kind", "missing_name"},
                                  {"times", 1}}));
  // missing_name succeeds with no object at all, leaving the inner pointer empty.
  auto missing = ca::get_object(speakers_id, name);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  ASSERT_TRUE(machine::add_fault({{"call", "coreaudio.set"},
                                  {"match", {{"selector", "mute"}, {"scope", "outp"}}},
                                  {"kind", "refuse_write"},
                                  {"code", "nope"},
                                  {"times", 1}}));
  // The refused write reports illegal_operation and leaves mute at 0; because of times 1, the next
  // write goes through.
  EXPECT_EQ(ca::set_u32(speakers_id, mute, 1), ca::status::illegal_operation);
  EXPECT_EQ(*ca::get_u32(speakers_id, mute), 0u);
  EXPECT_EQ(ca::set_u32(speakers_id, mute, 1), ca::status::ok);

  ASSERT_TRUE(machine::add_fault({{"call", "coreaudio.has"}, {"kind", "error"}, {"times", 1}}));
  // An injected error on the has check reads as the property being absent.
  EXPECT_FALSE(ca::has_property(speakers_id, mute));
}

}  // namespace
}  // namespace lumivane::mac
