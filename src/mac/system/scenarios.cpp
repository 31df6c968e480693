/*
 * Runs stored scenarios, each several settings applied in one command. run_scenario finds the
 * scenario by id in a settings snapshot, applies its present actions in the fixed order dark mode,
 * audio output, volume, keep awake, then emits the settings-changed event and answers the failure
 * texts as JSON. Each failed action adds one labelled text through note_failure; keep awake
 * reports nothing and never adds one.
 */
#include "src/mac/system/scenarios.hpp"

#include <optional>
#include <utility>

#include "foundation/json/record.hpp"
#include "src/commands/bind.hpp"
#include "src/mac/system/appearance.hpp"
#include "src/mac/system/keep_awake.hpp"
#include "src/mac/system/scenario_texts.hpp"
#include "src/mac/system/sound.hpp"
#include "src/store/settings_changed.hpp"
#include "src/store/settings_commands.hpp"
#include "src/store/store.hpp"

namespace lumivane::system {
namespace {

using commands::bind;
using commands::Kind;
using commands::Outcome;
using commands::Row;

// Success adds nothing; a failure adds label, joiner and the error text.
void note_failure(std::vector<std::string>& failures, std::string_view label,
                  const std::expected<void, std::string>& done) {
  if (done) return;
  std::string text(label);
  text += scenario_texts::joiner;
  text += done.error();
  failures.push_back(std::move(text));
}

// The event goes out whatever the actions did; only an unknown id sends none.
Outcome run_scenario(shell::App& app, const std::string& id) {
  // An unknown id ends here, before the event, so no event is sent for it.
  auto failures = apply_stored_scenario(id);
  if (!failures) return std::unexpected(std::move(failures.error()));
  emit_settings_changed(app);
  return json::to_text(*failures);
}

constexpr Row rows[] = {
    Row{"run_scenario", Kind::task, bind<&run_scenario, "id">},
};

}  // namespace

std::vector<std::string> apply_scenario_actions(const Scenario& scenario) {
  const ScenarioActions& actions = scenario.actions;
  std::vector<std::string> failures;
  // Absent actions are skipped entirely; present ones run even after an earlier failure.
  if (actions.dark_mode) {
    note_failure(failures, scenario_texts::dark_mode, set_dark_mode(*actions.dark_mode));
  }
  if (actions.audio_output) {
    note_failure(failures, scenario_texts::audio_output, set_default_device(*actions.audio_output));
  }
  if (actions.volume) {
    // Unchanged, an infinity included: the sound layer keeps it within 0..1.
    note_failure(failures, scenario_texts::volume, set_volume(std::nullopt, *actions.volume));
  }
  if (actions.keep_awake) {
    const bool on = *actions.keep_awake;
    // One turn with apply_settings, so a save cannot come between the child and the stored wish.
    in_settings_turn([on] {
      keep_awake(on);
      update_settings([on](Settings& settings) { settings.power.keep_awake = on; });
    });
  }
  return failures;
}

std::expected<std::vector<std::string>, std::string> apply_stored_scenario(std::string_view id) {
  // A separate copy, so settings updated by the actions cannot change the list being walked.
  const Settings settings = settings_snapshot();
  for (const auto& scenario : settings.scenarios) {
    if (scenario.id == id) return apply_scenario_actions(scenario);
  }
  return std::unexpected(std::string(scenario_texts::not_found));
}

std::span<const Row> scenario_rows() { return rows; }

}  // namespace lumivane::system
