// The emulated Mac's CoreAudio objects and properties: the system object and the sound devices.
//
// Properties are addressed by selector, scope and element (four-character codes); every call
// answers a status, 0 for success. Names come as reference-counted text objects released by
// their last handle (`live_objects()` counts them). Calls may run on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::mac::coreaudio {

using ObjectId = std::uint32_t;
using Status = std::int32_t;

constexpr std::uint32_t four_cc(std::string_view code) {
  std::uint32_t value = 0;
  for (char c : code) value = (value << 8) | static_cast<unsigned char>(c);
  return value;
}

inline constexpr ObjectId system_object = 1;

namespace selector {
inline constexpr std::uint32_t devices = four_cc("dev#");         // system: device ids
inline constexpr std::uint32_t default_output = four_cc("dOut");  // system: a device id
inline constexpr std::uint32_t default_input = four_cc("dIn ");   // system: a device id
inline constexpr std::uint32_t name = four_cc("lnam");            // device: a text object
inline constexpr std::uint32_t streams = four_cc("stm#");         // device: stream ids
inline constexpr std::uint32_t volume_scalar = four_cc("volm");   // device: 32-bit float 0..1
inline constexpr std::uint32_t mute = four_cc("mute");            // device: 32-bit 0 or 1
}  // namespace selector

namespace scope {
inline constexpr std::uint32_t global = four_cc("glob");
inline constexpr std::uint32_t output = four_cc("outp");
inline constexpr std::uint32_t input = four_cc("inpt");
}  // namespace scope

inline constexpr std::uint32_t element_main = 0;

namespace status {
inline constexpr Status ok = 0;
inline constexpr Status unknown_property = static_cast<Status>(four_cc("who?"));
inline constexpr Status bad_property_size = static_cast<Status>(four_cc("!siz"));
inline constexpr Status illegal_operation = static_cast<Status>(four_cc("nope"));
inline constexpr Status bad_object = static_cast<Status>(four_cc("!obj"));
inline constexpr Status bad_device = static_cast<Status>(four_cc("!dev"));
inline constexpr Status unsupported_operation = static_cast<Status>(four_cc("unop"));
}  // namespace status

struct PropertyAddress {
  std::uint32_t selector = 0;
  std::uint32_t scope = scope::global;
  std::uint32_t element = element_main;
};

// Objects (texts) alive in this process.
std::int64_t live_objects();

// A reference to a property's object value: normally a text (a device name); a "wrong_type"
// fault hands out a number instead.
class Object {
 public:
  std::optional<std::string> text() const;  // nothing when the object is not a text

  struct Data;
  explicit Object(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

 private:
  std::shared_ptr<const Data> data_;
};

bool has_property(ObjectId object, const PropertyAddress& address);
std::expected<bool, Status> is_property_settable(ObjectId object, const PropertyAddress& address);
// In bytes: 4 per id or number; 8 for an object reference.
std::expected<std::uint32_t, Status> get_property_data_size(ObjectId object,
                                                            const PropertyAddress& address);

// Typed reads; a read of another type than the property holds answers bad_property_size.
std::expected<std::uint32_t, Status> get_u32(ObjectId object, const PropertyAddress& address);
std::expected<float, Status> get_f32(ObjectId object, const PropertyAddress& address);
std::expected<std::vector<ObjectId>, Status> get_object_ids(ObjectId object,
                                                            const PropertyAddress& address);
// A null object (nothing) is a success too: the caller must check.
std::expected<std::optional<Object>, Status> get_object(ObjectId object,
                                                        const PropertyAddress& address);

// Writes: default output/input (u32 device id: a device with streams in that scope), mute
// (u32), volume (f32, clamped to 0..1 by the device).
Status set_u32(ObjectId object, const PropertyAddress& address, std::uint32_t value);
Status set_f32(ObjectId object, const PropertyAddress& address, float value);

}  // namespace lumivane::mac::coreaudio
