/*
 * Applies a scenario's actions one after the other, each whatever the others did, and collects a
 * labelled text for each failed action. Keep-awake goes through a settings turn, like
 * set_keep_awake, and never adds a failure. apply_stored_scenario finds the scenario in a copy of
 * the settings, so the actions run on that copy.
 */
#include "src/mac/scenarios/scenarios.hpp"

#include <optional>
#include <utility>

#include "src/mac/desktop/appearance.hpp"
#include "src/mac/power/keep_awake.hpp"
#include "src/mac/scenarios/texts.hpp"
#include "src/mac/sound/sound.hpp"
#include "src/store/settings_changed.hpp"
#include "src/store/settings_commands.hpp"
#include "src/store/store.hpp"

namespace lumivane::scenarios {
namespace {

// Joins the label and the failure, so a refused volume gives "Volume : " followed by the sound
// layer's text.
void note_failure(std::vector<std::string>& failures, std::string_view label,
                  const std::expected<void, std::string>& done) {
  if (done) return;
  std::string text(label);
  text += texts::joiner;
  text += done.error();
  failures.push_back(std::move(text));
}

}  // namespace

std::vector<std::string> apply_scenario_actions(const Scenario& scenario) {
  const ScenarioActions& actions = scenario.actions;
  std::vector<std::string> failures;
  if (actions.dark_mode) {
    // Each action runs only when its optional holds a value.
    note_failure(failures, texts::dark_mode, desktop::set_dark_mode(*actions.dark_mode));
  }
  if (actions.audio_output) {
    note_failure(failures, texts::audio_output, sound::set_default_device(*actions.audio_output));
  }
  if (actions.volume) {
    // Unchanged, an infinity included: the sound layer keeps it within 0..1.
    note_failure(failures, texts::volume, sound::set_volume(std::nullopt, *actions.volume));
  }
  // keep_awake reports nothing, so this action never adds a failure text.
  if (actions.keep_awake) {
    const bool on = *actions.keep_awake;
    // One turn with apply_settings, so a save cannot come between the child and the stored wish.
    in_settings_turn([on] {
      power::keep_awake(on);
      update_settings([on](Settings& settings) { settings.power.keep_awake = on; });
    });
  }
  return failures;
}

std::expected<std::vector<std::string>, std::string> apply_stored_scenario(std::string_view id) {
  // A copy, so a change to the settings while the actions run does not affect the loop.
  const Settings settings = settings_snapshot();
  for (const auto& scenario : settings.scenarios) {
    if (scenario.id == id) return apply_scenario_actions(scenario);
  }
  return std::unexpected(std::string(texts::not_found));
}

}  // namespace lumivane::scenarios
