/*
 * Wraps CoreAudio for the sound commands. Devices are named to callers by their ids in decimal,
 * and parse_device_id reads that form back. A device counts as output or input by whether it has
 * streams on that side. A device with both sides appears in both lists and is handled as output
 * when a call works out its own side. Volume is read and written on the main element first, then
 * on channels 1 and 2. A mute that cannot be set on an input falls back to volume. A failed
 * default-device query gives id 0, which later calls are passed as is.
 */
#include "src/mac/sound/sound.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

#include "platform/mac/coreaudio.hpp"
#include "src/mac/sound/texts.hpp"

namespace lumivane::sound {
namespace {

namespace ca = mac::coreaudio;

// Below this a microphone counts as already silenced.
constexpr float silent_volume = 0.001f;
// What an input muted through its volume comes back to.
constexpr float unmuted_input_volume = 0.8f;

std::uint32_t scope_code(Scope scope) {
  return scope == Scope::input ? ca::scope::input : ca::scope::output;
}

// The element is the main one unless a channel is named; the volume code uses channels 1 and 2.
ca::PropertyAddress device_property(std::uint32_t selector, Scope scope,
                                    std::uint32_t element = ca::element_main) {
  return {selector, scope_code(scope), element};
}

std::uint32_t default_selector(Scope scope) {
  return scope == Scope::input ? ca::selector::default_input : ca::selector::default_output;
}

// A failed size query counts as no streams on that side.
bool has_streams(DeviceId device, Scope scope) {
  auto size = ca::get_property_data_size(device, device_property(ca::selector::streams, scope));
  return size && *size != 0;
}

// Settable only when the property exists and the settable query succeeds with true.
bool settable(DeviceId device, const ca::PropertyAddress& address) {
  if (!ca::has_property(device, address)) return false;
  auto answer = ca::is_property_settable(device, address);
  return answer && *answer;
}

// Nothing when the property is absent or the read fails.
std::optional<float> read_volume(DeviceId device, Scope scope, std::uint32_t element) {
  const auto address = device_property(ca::selector::volume_scalar, scope, element);
  if (!ca::has_property(device, address)) return std::nullopt;
  auto value = ca::get_f32(device, address);
  if (!value) return std::nullopt;
  return *value;
}

// A failed read counts as not muted.
bool read_muted(DeviceId device, Scope scope) {
  auto value = ca::get_u32(device, device_property(ca::selector::mute, scope));
  return value && *value != 0;
}

std::string device_name(DeviceId device) {
  // The name object is released when `name` goes, on every path.
  auto name = ca::get_object(device, {ca::selector::name, ca::scope::global, ca::element_main});
  if (name && *name) {
    if (auto text = (*name)->text()) return std::move(*text);
  }
  // Device 73 without a readable name becomes the unnamed text followed by "73".
  return std::string(texts::unnamed_device) + std::to_string(device);
}

// The default flag compares the device with the default of this entry's side.
AudioDevice entry(DeviceId device, const std::string& name, Scope scope, DeviceId default_id) {
  return {std::to_string(device), name, device == default_id, get_device_volume(device, scope),
          read_muted(device, scope)};
}

std::vector<DeviceId> device_list() {
  const ca::PropertyAddress devices{ca::selector::devices, ca::scope::global, ca::element_main};
  auto size = ca::get_property_data_size(ca::system_object, devices);
  if (!size) return {};
  auto ids = ca::get_object_ids(ca::system_object, devices);
  if (!ids) return {};
  // Ids beyond what the earlier size query allowed are dropped.
  ids->resize(std::min<std::size_t>(ids->size(), *size / sizeof(DeviceId)));
  return std::move(*ids);
}

}  // namespace

DeviceId default_device(Scope scope) {
  auto id = ca::get_u32(ca::system_object,
                        {default_selector(scope), ca::scope::global, ca::element_main});
  return id ? *id : 0;
}

AudioState list_audio_devices() {
  const DeviceId default_output = default_device(Scope::output);
  const DeviceId default_input = default_device(Scope::input);
  AudioState state;
  // The name is read once, even for a device listed on both sides.
  for (DeviceId device : device_list()) {
    const std::string name = device_name(device);
    if (has_streams(device, Scope::output)) {
      state.outputs.push_back(entry(device, name, Scope::output, default_output));
    }
    if (has_streams(device, Scope::input)) {
      state.inputs.push_back(entry(device, name, Scope::input, default_input));
    }
  }
  return state;
}

float get_device_volume(DeviceId device, Scope scope) {
  // Falls back to the mean of the channels that read: 0.4 and 0.6 give 0.5, one channel gives its
  // own value, and none gives 1.0.
  if (auto main = read_volume(device, scope, ca::element_main)) return *main;
  float sum = 0.0f;
  int count = 0;
  for (std::uint32_t channel : {1u, 2u}) {
    if (auto value = read_volume(device, scope, channel)) {
      sum += *value;
      ++count;
    }
  }
  return count == 0 ? 1.0f : sum / static_cast<float>(count);
}

std::expected<void, std::string> set_device_volume(DeviceId device, Scope scope, float volume) {
  // 1.5 becomes 1.0 and -0.2 becomes 0.0.
  volume = std::clamp(volume, 0.0f, 1.0f);
  const auto main = device_property(ca::selector::volume_scalar, scope);
  // A refused write on element 0 falls through to the channels.
  if (settable(device, main) && ca::set_f32(device, main, volume) == ca::status::ok) return {};
  // One channel written is enough: channel 1 accepted and channel 2 refused still succeeds.
  bool written = false;
  for (std::uint32_t channel : {1u, 2u}) {
    const auto address = device_property(ca::selector::volume_scalar, scope, channel);
    if (settable(device, address) && ca::set_f32(device, address, volume) == ca::status::ok) {
      written = true;
    }
  }
  if (written) return {};
  return std::unexpected(std::string(texts::volume_on_device));
}

std::expected<void, std::string> set_device_mute(DeviceId device, Scope scope, bool muted) {
  const auto mute = device_property(ca::selector::mute, scope);
  if (settable(device, mute) && ca::set_u32(device, mute, muted ? 1 : 0) == ca::status::ok) {
    return {};
  }
  // An input without a settable mute is silenced at volume 0 and brought back at 0.8.
  if (scope == Scope::input) {
    return set_device_volume(device, scope, muted ? 0.0f : unmuted_input_volume);
  }
  return std::unexpected(std::string(texts::mute_unavailable));
}

std::expected<DeviceId, std::string> parse_device_id(std::string_view text) {
  // One leading "+" is accepted, so "+42" reads 42, while a lone "+" leaves empty text and fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  DeviceId value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes digits only (no sign, no space) and refuses an overflow.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    return std::unexpected(std::string(texts::unknown_device));
  }
  return value;
}

// Input only when the device has input streams and no output streams; a device with neither counts
// as output.
Scope device_scope(DeviceId device) {
  return has_streams(device, Scope::input) && !has_streams(device, Scope::output) ? Scope::input
                                                                                  : Scope::output;
}

std::expected<void, std::string> set_default_device(std::string_view id) {
  auto device = parse_device_id(id);
  if (!device) return std::unexpected(std::move(device.error()));
  // The default is set for the device's own side, so an input-only id changes the default input.
  const ca::PropertyAddress address{default_selector(device_scope(*device)), ca::scope::global,
                                    ca::element_main};
  if (ca::set_u32(ca::system_object, address, *device) != ca::status::ok) {
    return std::unexpected(std::string(texts::default_refused));
  }
  return {};
}

std::expected<DeviceId, std::string> device_or_default(std::optional<std::string_view> id,
                                                       Scope scope) {
  // Without an id, the side's default device is used, 0 when its query failed.
  if (id) return parse_device_id(*id);
  return default_device(scope);
}

std::expected<void, std::string> set_volume(std::optional<std::string_view> id, float volume) {
  auto device = device_or_default(id, Scope::output);
  if (!device) return std::unexpected(std::move(device.error()));
  // The side comes from the device, so an input-only id sets input volume even though the default
  // chosen without an id is the output.
  return set_device_volume(*device, device_scope(*device), volume);
}

std::expected<bool, std::string> toggle_default_input_mute() {
  const DeviceId device = default_device(Scope::input);
  // A muted microphone is made live; a live one is muted unless its volume already silences it.
  const bool muted =
      !read_muted(device, Scope::input) && get_device_volume(device, Scope::input) > silent_volume;
  // A live mic at volume 0.0005 is not above 0.001, so the target is unmuted; without a settable
  // mute this raises its volume to 0.8.
  if (auto done = set_device_mute(device, Scope::input, muted); !done) {
    return std::unexpected(std::move(done.error()));
  }
  // Answers the state just set: true for muted.
  return muted;
}

}  // namespace lumivane::sound
