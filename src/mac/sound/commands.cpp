#include "src/mac/sound/commands.hpp"

#include <optional>
#include <string>

#include "src/commands/bind.hpp"
#include "src/mac/sound/sound.hpp"

namespace lumivane::sound {
namespace {

using commands::bind;
using commands::Kind;
using commands::Outcome;
using commands::Row;

AudioState audio_state() { return list_audio_devices(); }

// The whole list again after a change, so the default flags are seen to move.
std::expected<AudioState, std::string> set_default_audio(std::string id) {
  if (auto done = set_default_device(id); !done) return std::unexpected(std::move(done.error()));
  return list_audio_devices();
}

std::expected<void, std::string> set_audio_volume(std::optional<std::string> id, float volume) {
  return set_volume(id, volume);
}

// The scope is the side the caller names, not the device's own.
std::expected<void, std::string> set_audio_mute(std::optional<std::string> id, bool input,
                                                bool muted) {
  const Scope scope = input ? Scope::input : Scope::output;
  auto device = device_or_default(id, scope);
  if (!device) return std::unexpected(std::move(device.error()));
  return set_device_mute(*device, scope, muted);
}

// The page reports its own toggles: no "mic-toggled" here.
Outcome toggle_mic() {
  auto muted = toggle_default_input_mute();
  if (!muted) return std::unexpected(std::move(muted.error()));
  return *muted ? "true" : "false";
}

constexpr Row rows[] = {
    Row{"audio_state", Kind::task, bind<&audio_state>},
    Row{"set_default_audio", Kind::task, bind<&set_default_audio, "id">},
    Row{"set_audio_volume", Kind::task, bind<&set_audio_volume, "id", "volume">},
    Row{"set_audio_mute", Kind::task, bind<&set_audio_mute, "id", "input", "muted">},
    Row{"toggle_mic", Kind::task, bind<&toggle_mic>},
};

}  // namespace

std::span<const Row> command_rows() { return rows; }

}  // namespace lumivane::sound
