// The sound layer over CoreAudio: the devices with their volume, mute and default flag, and the
// changes of the default device, a volume, a mute and the microphone mute. Every call talks to
// CoreAudio on the caller's thread and reads the devices afresh: nothing is cached, no lock.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/record.hpp"

namespace lumivane::sound {

using DeviceId = std::uint32_t;

enum class Scope { output, input };

// One entry of a device list, in one scope.
struct AudioDevice {
  std::string id;  // decimal device id
  std::string name;
  bool is_default = false;  // the default of this entry's scope
  float volume = 1.0f;
  bool muted = false;
};

// A device with streams in both scopes is in both lists; one with none in neither.
struct AudioState {
  std::vector<AudioDevice> outputs;
  std::vector<AudioDevice> inputs;
};

constexpr auto json_record(json::Of<AudioDevice>) {
  return json::record(json::field("id", &AudioDevice::id), json::field("name", &AudioDevice::name),
                      json::field("default", &AudioDevice::is_default),
                      json::field("volume", &AudioDevice::volume),
                      json::field("muted", &AudioDevice::muted));
}

constexpr auto json_record(json::Of<AudioState>) {
  return json::record(json::field("outputs", &AudioState::outputs),
                      json::field("inputs", &AudioState::inputs));
}

// Never fails: unreadable parts fall back (no default, "Appareil N", volume 1, not muted) and an
// unreadable device list gives two empty lists.
AudioState list_audio_devices();

// Element 0, else the average of the channels 1 and 2 that read; 1.0 when none does.
float get_device_volume(DeviceId device, Scope scope);

// Clamped to 0..1; element 0 when it takes the write, else channels 1 and 2.
std::expected<void, std::string> set_device_volume(DeviceId device, Scope scope, float volume);

// The mute property; an input without one (or refusing the write) is silenced through its
// volume (0.0, or 0.8 to unmute).
std::expected<void, std::string> set_device_mute(DeviceId device, Scope scope, bool muted);

// Optional "+", then decimal digits up to 4294967295, nothing else.
std::expected<DeviceId, std::string> parse_device_id(std::string_view text);

// The system's default device of that scope; 0 (no device) when it cannot be read.
DeviceId default_device(Scope scope);

// The device `id` names (parse_device_id's text when it names none), or without an id the
// default device of `scope`.
std::expected<DeviceId, std::string> device_or_default(std::optional<std::string_view> id,
                                                       Scope scope);

// The scope of a device named without one: input only for a device with input streams and no
// output streams.
Scope device_scope(DeviceId device);

// The default of the device's scope becomes this device.
std::expected<void, std::string> set_default_device(std::string_view id);

// The device's volume in its own scope; without an id, the default output's.
std::expected<void, std::string> set_volume(std::optional<std::string_view> id, float volume);

// Mutes the default input device when it is live, else makes it live again; answers the new
// muted state or the French failure text.
std::expected<bool, std::string> toggle_default_input_mute();

}  // namespace lumivane::sound
