/*
 * Stands in for the shell's App in tests, keeping windows, trays, shortcuts, emitted events and a
 * log of requests in memory under `mutex_`. Window requests made on the main thread are applied at
 * once; from other threads they are queued on `queue_` and run only when the main thread calls
 * serve_one, serve_until or serve_pending. Fault switches such as `loop_gone_` and the refusal
 * lists make later calls fail. Each delivery copies its handler under the lock and calls it after
 * releasing it, and the record getters return copies.
 */
#include "platform/shell/fake/fake_app.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "config/identity.hpp"

namespace lumivane::shell {
namespace {

// A throwing piece of posted work is reported on stderr and swallowed, so serve_one returns
// normally and the queue goes on being served.
void run_guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fake shell: posted work threw: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "fake shell: posted work threw\n");
  }
}

// Only spaces are stripped; a tab stays part of the token.
std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The id of a shortcut: FNV-1a of its tokens, upper-cased and trimmed, so that every spelling
// of one shortcut gets one id. Refuses empty tokens.
std::expected<std::uint32_t, std::string> shortcut_id(std::string_view keys) {
  std::uint32_t hash = 2166136261u;
  std::size_t tokens = 0;
  while (true) {
    const auto plus = keys.find('+');
    const auto token = trim(keys.substr(0, plus));
    // An empty token refuses the whole shortcut, as in "", "Ctrl+" or "Ctrl++".
    if (token.empty()) return std::unexpected("invalid shortcut: " + std::string(keys));
    for (unsigned char c : token) {
      hash = (hash ^ static_cast<unsigned char>(std::toupper(c))) * 16777619u;
    }
    // Hashing '+' after each token keeps token boundaries apart, so "Ctrl+A" and "CtrlA" get
    // different ids, while "ctrl + a" and "Ctrl+A" get the same one.
    hash = (hash ^ '+') * 16777619u;
    ++tokens;
    if (plus == std::string_view::npos) break;
    keys.remove_prefix(plus + 1);
  }
  return hash;
}

}  // namespace

FakeApp::FakeApp(Hooks hooks) : hooks_(std::move(hooks)) {}

// Deliveries copy the hook they need under `mutex_`, so a replacement takes effect from the next
// delivery on.
void FakeApp::set_hooks(Hooks hooks) {
  std::lock_guard lock(mutex_);
  hooks_ = std::move(hooks);
}

// ---- windows ----

std::expected<void, std::string> FakeApp::build_window(const WindowConfig& config) {
  // Off the main thread, the call blocks until the main thread serves the posted build, so some
  // thread must be inside a serve_* call for it to return.
  if (is_main_thread()) return build_now(config);
  // As the real shell does, the build waits for the main loop, behind the work queued before.
  auto promise = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto built = promise->get_future();
  // Capturing `config` by reference depends on this call staying blocked in built.get() until the
  // work has either run or been destroyed.
  if (!post([this, promise, &config] { promise->set_value(build_now(config)); })) {
    return std::unexpected("window creation refused");
  }
  try {
    return built.get();
  } catch (const std::future_error&) {
    return std::unexpected("window creation refused");  // the work was dropped
  }
}

std::expected<void, std::string> FakeApp::build_now(const WindowConfig& config) {
  std::lock_guard lock(mutex_);
  // Refusals are checked before the duplicate label, so a refused label reports refusal even when
  // a window with it already exists.
  if (refuse_builds_ || loop_gone_ ||
      std::ranges::find(refused_labels_, config.label) != refused_labels_.end()) {
    return std::unexpected("window creation refused");
  }
  if (windows_.contains(config.label)) {
    return std::unexpected("a window labelled " + config.label + " already exists");
  }
  // A new window is unminimized, focused only when the config asks for focus and for visibility,
  // and placed at a default Position when the config gives none.
  FakeWindow window{config,
                    config.visible,
                    false,
                    config.visible && config.focus,
                    config.position.value_or(Position{}),
                    config.size};
  windows_.emplace(config.label, std::move(window));
  requests_.push_back("build " + config.label);
  return {};
}

bool FakeApp::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

std::vector<std::string> FakeApp::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

// On the main thread the change is applied now and the result says whether the window existed. Off
// it, the label is checked now and the change queued; true then only means queued, and the change
// is skipped if the window is gone by the time it runs.
bool FakeApp::window_request(std::string_view label, std::string verb,
                             std::function<void(FakeWindow&)> change) {
  // The label is copied because the view may not outlive the queued work.
  auto apply = [this, label = std::string(label), verb = std::move(verb),
                change = std::move(change)] {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return false;
    change(it->second);
    requests_.push_back(verb + " " + label);
    return true;
  };
  if (is_main_thread()) return apply();
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return false;
  }
  return post([apply = std::move(apply)] { apply(); });
}

bool FakeApp::unminimize_window(std::string_view label) {
  return window_request(label, "unminimize", [](FakeWindow& w) { w.minimized = false; });
}

bool FakeApp::show_window(std::string_view label) {
  return window_request(label, "show", [](FakeWindow& w) { w.visible = true; });
}

bool FakeApp::hide_window(std::string_view label) {
  // Hiding also clears focus; showing does not restore it.
  return window_request(label, "hide", [](FakeWindow& w) {
    w.visible = false;
    w.focused = false;
  });
}

bool FakeApp::focus_window(std::string_view label) {
  return window_request(label, "focus", [](FakeWindow& w) { w.focused = true; });
}

bool FakeApp::move_window(std::string_view label, Position top_left) {
  return window_request(label, "move", [top_left](FakeWindow& w) { w.position = top_left; });
}

bool FakeApp::resize_window(std::string_view label, Size size) {
  return window_request(label, "resize", [size](FakeWindow& w) { w.size = size; });
}

// destroy_window and request_close both go through here; an unknown label gives false and leaves
// the log untouched.
bool FakeApp::destroy_now(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (windows_.erase(label) == 0) return false;
  requests_.push_back("destroy " + label);
  return true;
}

bool FakeApp::destroy_window(std::string_view label) {
  if (is_main_thread()) return destroy_now(std::string(label));
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return false;
  }
  return post([this, label = std::string(label)] { destroy_now(label); });
}

// ---- main thread ----

bool FakeApp::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (loop_gone_) return false;
  }
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(work));
  }
  queue_cv_.notify_one();
  return true;
}

bool FakeApp::is_main_thread() const {
  // On Linux the initial thread's tid equals the process id, so only that thread counts as main.
  return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

// Waits up to `wait` for work and returns false if none arrives. The work runs after the queue
// lock is released, so it can post more.
bool FakeApp::serve_one(std::chrono::milliseconds wait) {
  std::function<void()> work;
  {
    std::unique_lock lock(queue_mutex_);
    if (!queue_cv_.wait_for(lock, wait, [this] { return !queue_.empty(); })) return false;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  run_guarded(work);
  return true;
}

// done() is checked before each wait of at most 10 ms, so this returns at once when it is already
// true.
void FakeApp::serve_until(const std::function<bool()>& done) {
  while (!done()) serve_one(std::chrono::milliseconds(10));
}

// A zero wait drains the queue, including work queued by the work being run, and stops at the
// first empty check.
void FakeApp::serve_pending() {
  while (serve_one(std::chrono::milliseconds(0))) {
  }
}

// ---- events and exit ----

bool FakeApp::emit(std::string_view event, std::string_view payload_json) {
  // The event is recorded first and the listener called without the lock, so a listener may call
  // back into this object.
  std::function<void(std::string_view, std::string_view)> listener;
  {
    std::lock_guard lock(mutex_);
    if (loop_gone_) return false;
    events_.push_back({std::string(event), std::string(payload_json)});
    listener = emit_listener_;
  }
  if (listener) listener(event, payload_json);
  return true;
}

// Only records the status for exit_status(); the process keeps running.
bool FakeApp::request_exit(int status) {
  std::lock_guard lock(mutex_);
  if (!exit_deliverable_ || loop_gone_) return false;
  exit_status_ = status;
  return true;
}

// _Exit runs no atexit handlers or destructors, so both streams are flushed by hand first.
void FakeApp::exit_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// ---- tray ----

std::expected<void, std::string> FakeApp::build_tray(TrayConfig config) {
  std::lock_guard lock(mutex_);
  if (loop_gone_) return std::unexpected("tray creation refused");
  // The id is copied before `config` is moved into the record, and a tray with the same id is
  // replaced; the record also keeps how many shortcuts were registered at that moment.
  auto id = config.id;
  trays_.insert_or_assign(std::move(id), FakeTray{std::move(config), shortcuts_.size()});
  return {};
}

bool FakeApp::has_tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  return trays_.contains(id);
}

bool FakeApp::set_tray_tooltip(std::string_view id, std::string_view tooltip) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end() || loop_gone_) return false;
  it->second.config.tooltip = tooltip;
  return true;
}

bool FakeApp::set_tray_image(std::string_view id, const RgbaImage& image) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end() || loop_gone_) return false;
  it->second.config.icon = image;
  return true;
}

// ---- shortcuts ----

std::expected<std::uint32_t, std::string> FakeApp::register_shortcut(std::string_view keys) {
  // Bad syntax is reported before refusal. Refusal matches the exact spelling, so
  // refuse_shortcut("Ctrl+A") does not refuse "ctrl + a", and registering the same keys twice adds
  // a second entry.
  auto id = shortcut_id(keys);
  if (!id) return id;
  std::lock_guard lock(mutex_);
  if (loop_gone_ || std::ranges::find(refused_shortcuts_, keys) != refused_shortcuts_.end()) {
    return std::unexpected("shortcut refused: " + std::string(keys));
  }
  shortcuts_.emplace_back(std::string(keys), *id);
  return id;
}

// Succeeds even while `loop_gone_` is set.
bool FakeApp::unregister_all_shortcuts() {
  std::lock_guard lock(mutex_);
  shortcuts_.clear();
  return true;
}

std::string FakeApp::version() const { return std::string(identity::version); }

// ---- deliveries ----

void FakeApp::invoke(Call call) {
  std::function<bool(Call&)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = hooks_.invoke;
  }
  // A call without an app is answered as coming from this one; a missing handler, or one returning
  // false, fails the reply as not found.
  if (call.app == nullptr) call.app = this;
  if (!handler || !handler(call)) call.reply.fail(not_found_text(call.name));
}

void FakeApp::fire_shortcut(std::uint32_t id, ShortcutEvent::State state) {
  std::function<void(App&, const ShortcutEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = hooks_.on_shortcut;
  }
  if (handler) handler(*this, ShortcutEvent{id, state});
}

void FakeApp::request_close(std::string_view label) {
  std::function<void(App&, WindowEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return;
    handler = hooks_.on_window_event;
  }
  WindowEvent event{WindowEvent::Kind::close_requested, std::string(label), false, false};
  if (handler) handler(*this, event);
  // The handler can set prevent_close to keep the window; otherwise it is destroyed and logged as
  // "destroy".
  if (!event.prevent_close) destroy_now(event.label);
}

void FakeApp::change_focus(std::string_view label, bool focused) {
  std::function<void(App&, WindowEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The stored focus changes before the handler runs, so the handler already sees the new state.
    it->second.focused = focused;
    handler = hooks_.on_window_event;
  }
  WindowEvent event{WindowEvent::Kind::focus_changed, std::string(label), focused, false};
  if (handler) handler(*this, event);
}

void FakeApp::choose_tray_item(std::string_view tray_id, std::string_view item_id) {
  std::function<void(App&, std::string_view)> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = trays_.find(tray_id);
    if (it == trays_.end()) return;
    handler = it->second.config.on_menu;
  }
  if (handler) handler(*this, item_id);
}

void FakeApp::click_tray(const TrayIconEvent& event) {
  std::function<void(App&, const TrayIconEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = trays_.find(event.id);
    if (it == trays_.end()) return;
    handler = it->second.config.on_icon;
  }
  if (handler) handler(*this, event);
}

// ---- faults ----

void FakeApp::set_loop_gone(bool gone) {
  // Once set, posts, emits, builds and tray changes fail, but work already queued still runs when
  // served.
  std::lock_guard lock(mutex_);
  loop_gone_ = gone;
}

void FakeApp::set_exit_deliverable(bool deliverable) {
  std::lock_guard lock(mutex_);
  exit_deliverable_ = deliverable;
}

void FakeApp::refuse_window_builds(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_builds_ = refuse;
}

void FakeApp::refuse_window_build(std::string label) {
  std::lock_guard lock(mutex_);
  refused_labels_.push_back(std::move(label));
}

void FakeApp::refuse_shortcut(std::string keys) {
  std::lock_guard lock(mutex_);
  refused_shortcuts_.push_back(std::move(keys));
}

// ---- records ----

std::optional<FakeWindow> FakeApp::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeApp::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<FakeEvent> FakeApp::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::optional<FakeTray> FakeApp::tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeApp::shortcuts() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [text, id] : shortcuts_) keys.push_back(text);
  return keys;
}

std::optional<int> FakeApp::exit_status() {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

// Windows, trays, shortcuts and the exit status are kept; only the request log and events are
// cleared.
void FakeApp::clear_records() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  events_.clear();
}

void FakeApp::set_emit_listener(
    std::function<void(std::string_view event, std::string_view payload)> listener) {
  std::lock_guard lock(mutex_);
  emit_listener_ = std::move(listener);
}

}  // namespace lumivane::shell
