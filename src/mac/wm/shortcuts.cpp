#include "mac/wm/shortcuts.hpp"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "commands/builtins.hpp"
#include "commands/events.hpp"
#include "json/record.hpp"
#include "mac/commands/scenarios.hpp"
#include "mac/commands/sound.hpp"
#include "mac/wm/frontmost.hpp"
#include "mac/wm/placement.hpp"
#include "store/store.hpp"
#include "support/utf8.hpp"

namespace lumivane::wm {
namespace {

constexpr double third = 1.0 / 3.0;
constexpr double two_thirds = 2.0 / 3.0;

struct FixedRow {
  std::string_view keys;
  std::string_view label;
  ShortcutAction action;
};

const FixedRow microphone_row{"Ctrl+Alt+Shift+M", "Couper / réactiver le micro", ToggleMic{}};

const std::vector<FixedRow>& window_rows() {
  static const auto* rows = new std::vector<FixedRow>{
      {"Ctrl+Alt+ArrowLeft", "Moitié gauche", PlaceZone{{0, 0, 0.5, 1}}},
      {"Ctrl+Alt+ArrowRight", "Moitié droite", PlaceZone{{0.5, 0, 0.5, 1}}},
      {"Ctrl+Alt+ArrowUp", "Moitié haute", PlaceZone{{0, 0, 1, 0.5}}},
      {"Ctrl+Alt+ArrowDown", "Moitié basse", PlaceZone{{0, 0.5, 1, 0.5}}},
      {"Ctrl+Alt+U", "Quart haut gauche", PlaceZone{{0, 0, 0.5, 0.5}}},
      {"Ctrl+Alt+I", "Quart haut droit", PlaceZone{{0.5, 0, 0.5, 0.5}}},
      {"Ctrl+Alt+J", "Quart bas gauche", PlaceZone{{0, 0.5, 0.5, 0.5}}},
      {"Ctrl+Alt+K", "Quart bas droit", PlaceZone{{0.5, 0.5, 0.5, 0.5}}},
      {"Ctrl+Alt+D", "Premier tiers", PlaceZone{{0, 0, third, 1}}},
      {"Ctrl+Alt+F", "Tiers central", PlaceZone{{third, 0, third, 1}}},
      {"Ctrl+Alt+G", "Dernier tiers", PlaceZone{{two_thirds, 0, third, 1}}},
      {"Ctrl+Alt+E", "Deux tiers gauche", PlaceZone{{0, 0, two_thirds, 1}}},
      {"Ctrl+Alt+R", "Deux tiers droite", PlaceZone{{third, 0, two_thirds, 1}}},
      {"Ctrl+Alt+Enter", "Agrandir / restaurer", WindowAction{"maximize"}},
      {"Ctrl+Alt+C", "Centrer", WindowAction{"center"}},
      {"Ctrl+Alt+T", "Toujours au premier plan", WindowAction{"topmost"}},
      {"Ctrl+Alt+N", "Envoyer sur l'écran suivant", WindowAction{"next_monitor"}},
      {"Ctrl+Alt+B", "Envoyer sur l'écran précédent", WindowAction{"prev_monitor"}},
      {"Ctrl+Alt+M", "Réduire toutes les autres fenêtres", HideOtherApps{}},
  };
  return *rows;
}

ShortcutRow make_row(const FixedRow& fixed, std::string_view group) {
  return {std::string(fixed.keys), std::string(fixed.label), std::string(group), fixed.action};
}

// Runs `task` on the main thread and waits for it without a time limit; at once on the main
// thread. Nothing runs when the event loop is gone; a task the loop drops ends the wait.
void run_as_main_thread_task(shell::App& app, std::function<void()> task) {
  auto guarded = [task = std::move(task)] {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "shortcut registration failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "shortcut registration failed\n");
    }
  };
  if (app.is_main_thread()) {
    guarded();
    return;
  }
  struct Done {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
  };
  // Marks the wait over when the posted work is gone, whether it ran or was dropped.
  struct Marker {
    explicit Marker(std::shared_ptr<Done> done) : state(std::move(done)) {}
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;
    std::shared_ptr<Done> state;
    ~Marker() {
      {
        std::lock_guard lock(state->mutex);
        state->done = true;
      }
      state->signal.notify_all();
    }
  };
  auto state = std::make_shared<Done>();
  auto marker = std::make_shared<Marker>(state);
  const bool posted = app.post([guarded = std::move(guarded), marker] { guarded(); });
  marker.reset();
  if (!posted) return;
  std::unique_lock lock(state->mutex);
  state->signal.wait(lock, [&] { return state->done; });
}

void register_now(shell::App& app) {
  (void)app.unregister_all_shortcuts();
  const auto rows = shortcut_rows(settings_snapshot());
  std::vector<HotkeyEntry> entries;
  std::vector<ShortcutBinding> bindings;
  entries.reserve(rows.size());
  for (const auto& row : rows) {
    const auto id = app.register_shortcut(row.keys);
    if (id) bindings.push_back({row.action, *id});
    entries.push_back({row.keys, row.label, row.group, id.has_value()});
  }
  {
    auto guard = shortcut_actions_lock().lock();
    if (!guard.poisoned()) *guard = std::move(bindings);
  }
  {
    auto guard = hotkey_list_lock().lock();
    if (!guard.poisoned()) *guard = std::move(entries);
  }
}

void emit_mic_toggled(shell::App& app, bool muted) {
  (void)app.emit(events::mic_toggled, muted ? "true" : "false");
}

void run_scenario_by_id(const std::string& id) {
  const Settings settings = settings_snapshot();
  for (const auto& scenario : settings.scenarios) {
    if (scenario.id == id) {
      (void)apply_scenario_actions(scenario);
      return;
    }
  }
}

}  // namespace

Poisonable<std::vector<HotkeyEntry>>& hotkey_list_lock() {
  static auto* list = new Poisonable<std::vector<HotkeyEntry>>();
  return *list;
}

Poisonable<std::vector<ShortcutBinding>>& shortcut_actions_lock() {
  static auto* bindings = new Poisonable<std::vector<ShortcutBinding>>();
  return *bindings;
}

std::vector<ShortcutRow> shortcut_rows(const Settings& settings) {
  std::vector<ShortcutRow> rows;
  rows.push_back(make_row(microphone_row, "Son"));
  if (settings.windows.hotkeys) {
    for (const auto& fixed : window_rows()) rows.push_back(make_row(fixed, "Fenêtres"));
  }
  for (const auto& scenario : settings.scenarios) {
    if (!scenario.hotkey || trim_white_space(*scenario.hotkey).empty()) continue;
    rows.push_back({*scenario.hotkey, "Scénario « " + scenario.name + " »", "Scénarios",
                    RunScenario{scenario.id}});
  }
  return rows;
}

std::vector<HotkeyEntry> hotkey_list() {
  auto guard = hotkey_list_lock().lock();
  if (guard.poisoned()) return {};
  return *guard;
}

constexpr auto json_record(json::Of<HotkeyEntry>) {
  return json::record(json::field("keys", &HotkeyEntry::keys),
                      json::field("label", &HotkeyEntry::label),
                      json::field("group", &HotkeyEntry::group),
                      json::field("registered", &HotkeyEntry::registered));
}

std::string hotkeys_json(std::span<const HotkeyEntry> entries) { return json::to_text(entries); }

void on_shortcut_event(shell::App& app, const shell::ShortcutEvent& event) {
  if (event.state != shell::ShortcutEvent::State::pressed) return;
  std::optional<ShortcutAction> action;
  {
    auto guard = shortcut_actions_lock().lock();
    if (guard.poisoned()) return;
    for (const auto& binding : *guard) {
      if (binding.id == event.id) {
        action = binding.action;
        break;
      }
    }
  }
  if (!action) return;
  try {
    std::thread([&app, action = std::move(*action)] {
      try {
        handle_shortcut(app, action);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "shortcut action failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "shortcut action failed\n");
      }
    }).detach();
  } catch (const std::exception& e) {
    // No thread to be had: this press is dropped, like any failure of a shortcut.
    std::fprintf(stderr, "shortcut press dropped: %s\n", e.what());
  }
}

void handle_shortcut(shell::App& app, const ShortcutAction& action) {
  struct Visitor {
    shell::App& app;
    void operator()(const PlaceZone& place) const {
      (void)snap_to_zone(place.zone, std::nullopt, TargetMode::FocusedApp);
    }
    void operator()(const WindowAction& window) const {
      (void)window_action_by_name(window.name, TargetMode::FocusedApp);
    }
    void operator()(const HideOtherApps&) const { (void)hide_other_apps(); }
    void operator()(const ToggleMic&) const {
      if (auto muted = toggle_default_input_mute()) emit_mic_toggled(app, *muted);
    }
    void operator()(const RunScenario& scenario) const { run_scenario_by_id(scenario.id); }
  };
  std::visit(Visitor{app}, action);
  emit_settings_changed(app);
}

}  // namespace lumivane::wm

namespace lumivane {

void register_shortcuts(shell::App& app) {
  wm::run_as_main_thread_task(app, [&app] { wm::register_now(app); });
}

}  // namespace lumivane
