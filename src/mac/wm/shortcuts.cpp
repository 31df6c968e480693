#include "src/mac/wm/shortcuts.hpp"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "foundation/json/record.hpp"
#include "foundation/json/writer.hpp"
#include "foundation/support/utf8.hpp"
#include "src/mac/scenarios/scenarios.hpp"
#include "src/mac/sound/sound.hpp"
#include "src/mac/wm/frontmost.hpp"
#include "src/mac/wm/placement.hpp"
#include "src/mac/wm/texts.hpp"
#include "src/store/settings_changed.hpp"
#include "src/store/store.hpp"

namespace lumivane::wm {
namespace {

constexpr std::string_view microphone_keys = "Ctrl+Alt+Shift+M";

ShortcutRow window_row(const WindowActionRow& row) {
  return {
      std::string(row.keys), std::string(row.shortcut_label), std::string(texts::windows_category),
      std::visit([](const auto& operation) -> ShortcutAction { return operation; }, row.operation)};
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

// A table built off the main thread, numbered in the order its settings were read, so that of
// two registrations under way the main thread never puts the older one back.
struct PreparedTable {
  std::uint64_t number = 0;
  std::vector<ShortcutRow> rows;
};

struct Preparations {
  std::mutex mutex;
  std::uint64_t taken = 0;
  std::uint64_t registered = 0;
  std::shared_ptr<PreparedTable> newest;  // not yet registered
};

Preparations& preparations() {
  static auto* state = new Preparations;
  return *state;
}

void prepare_table() {
  auto& state = preparations();
  auto table = std::make_shared<PreparedTable>();
  Settings settings;
  {
    std::lock_guard lock(state.mutex);
    table->number = ++state.taken;
    settings = settings_snapshot();
  }
  table->rows = shortcut_rows(settings);
  std::lock_guard lock(state.mutex);
  if (!state.newest || state.newest->number < table->number) state.newest = std::move(table);
}

// list_hotkeys' answer, written once per registration rather than at every call.
struct ListText {
  std::mutex mutex;
  std::uint64_t generation = 0;
  std::shared_ptr<const std::string> text;
};

ListText& list_text() {
  static auto* cache = new ListText;
  return *cache;
}

std::shared_ptr<const std::string> cached_list_text() {
  auto& cache = list_text();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(cache.mutex);
    if (cache.text) return cache.text;
    generation = cache.generation;
  }
  auto text = std::make_shared<const std::string>(json::to_text(hotkey_list()));
  std::lock_guard lock(cache.mutex);
  if (cache.generation == generation) cache.text = text;
  return text;
}

// The main thread's share: the newest prepared table registered, unless a newer one already is.
void register_newest(shell::App& app) {
  std::shared_ptr<PreparedTable> table;
  {
    auto& state = preparations();
    std::lock_guard lock(state.mutex);
    if (!state.newest || state.newest->number <= state.registered) return;
    table = std::move(state.newest);
    state.registered = table->number;
  }
  (void)app.unregister_all_shortcuts();
  std::vector<HotkeyEntry> entries;
  std::vector<ShortcutBinding> bindings;
  entries.reserve(table->rows.size());
  for (auto& row : table->rows) {
    const auto id = app.register_shortcut(row.keys);
    if (id) bindings.push_back({std::move(row.action), *id});
    entries.push_back(
        {std::move(row.keys), std::move(row.label), std::move(row.group), id.has_value()});
  }
  {
    auto guard = shortcut_actions_lock().lock();
    if (!guard.poisoned()) guard->swap(bindings);
  }
  {
    auto guard = hotkey_list_lock().lock();
    if (!guard.poisoned()) guard->swap(entries);
  }
  auto& cache = list_text();
  std::lock_guard lock(cache.mutex);
  ++cache.generation;
  cache.text.reset();
}

void emit_mic_toggled(shell::App& app, bool muted) {
  (void)app.emit(events::mic_toggled, muted ? "true" : "false");
}

// The texts are dropped: a press reports nothing but "settings-changed".
void run_scenario_by_id(const std::string& id) { (void)scenarios::apply_stored_scenario(id); }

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
  rows.push_back({std::string(microphone_keys), std::string(texts::microphone_label),
                  std::string(texts::sound_category), ToggleMic{}});
  if (settings.windows.hotkeys) {
    for (const auto& row : window_action_rows()) rows.push_back(window_row(row));
  }
  for (const auto& scenario : settings.scenarios) {
    if (!scenario.hotkey || trim_white_space(*scenario.hotkey).empty()) continue;
    std::string label(texts::scenario_lead);
    label.append(scenario.name).append(texts::scenario_tail);
    rows.push_back({*scenario.hotkey, std::move(label), std::string(texts::scenarios_category),
                    RunScenario{scenario.id}});
  }
  return rows;
}

std::vector<HotkeyEntry> hotkey_list() {
  auto guard = hotkey_list_lock().lock();
  if (guard.poisoned()) return {};
  return *guard;
}

std::string hotkeys_text() { return *cached_list_text(); }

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
      (void)snap_to_zone(place.zone, std::nullopt, TargetMode::focused_app);
    }
    void operator()(const WindowAction& window) const {
      (void)run_window_action(window.action, TargetMode::focused_app);
    }
    void operator()(const HideOtherApps&) const { (void)hide_other_apps(); }
    void operator()(const ToggleMic&) const {
      if (auto muted = sound::toggle_default_input_mute()) emit_mic_toggled(app, *muted);
    }
    void operator()(const RunScenario& scenario) const { run_scenario_by_id(scenario.id); }
  };
  std::visit(Visitor{app}, action);
  emit_settings_changed(app);
}

}  // namespace lumivane::wm

namespace lumivane {

void register_shortcuts(shell::App& app) {
  // Reading the settings and building the rows, like writing the list's answer afterwards, is
  // done by the calling thread; only the registration itself waits for the main thread.
  wm::prepare_table();
  wm::run_as_main_thread_task(app, [&app] { wm::register_newest(app); });
  if (!app.is_main_thread()) (void)wm::cached_list_text();
}

}  // namespace lumivane
