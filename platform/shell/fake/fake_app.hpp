// The fake shell: an App without windows on screen, for tests and lumivane-invoke. Posted work
// is served on the process's first thread, as a main loop would; everything done is recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shell/shell.hpp"

namespace lumivane::shell {

struct FakeWindow {
  WindowConfig config;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  Position position;
  Size size;
};

struct FakeTray {
  TrayConfig config;                 // tooltip and icon as last set
  std::size_t shortcuts_before = 0;  // shortcuts registered when it was built
};

struct FakeEvent {
  std::string name;
  std::string payload;  // JSON text
};

class FakeApp final : public App {
 public:
  explicit FakeApp(Hooks hooks = {});
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  // ---- App ----
  std::expected<void, std::string> build_window(const WindowConfig& config) override;
  bool has_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  bool unminimize_window(std::string_view label) override;
  bool show_window(std::string_view label) override;
  bool hide_window(std::string_view label) override;
  bool focus_window(std::string_view label) override;
  bool destroy_window(std::string_view label) override;
  bool move_window(std::string_view label, Position top_left) override;
  bool resize_window(std::string_view label, Size size) override;
  bool post(std::function<void()> work) override;
  bool is_main_thread() const override;
  bool emit(std::string_view event, std::string_view payload_json) override;
  bool request_exit(int status) override;
  [[noreturn]] void exit_process(int status) override;
  std::expected<void, std::string> build_tray(TrayConfig config) override;
  bool has_tray(std::string_view id) override;
  bool set_tray_tooltip(std::string_view id, std::string_view tooltip) override;
  bool set_tray_image(std::string_view id, const RgbaImage& image) override;
  std::expected<std::uint32_t, std::string> register_shortcut(std::string_view keys) override;
  bool unregister_all_shortcuts() override;
  std::string version() const override;

  // ---- the main loop (call on the process's first thread) ----
  // Runs one queued piece of work, waiting at most `wait` for one; false when none came.
  bool serve_one(std::chrono::milliseconds wait = std::chrono::milliseconds(50));
  // Runs what is queued until `done` answers true (checked after every piece of work and at
  // least every 10 ms).
  void serve_until(const std::function<bool()>& done);
  // Runs what is queued now and what that work queues in turn, then returns.
  void serve_pending();

  // ---- what the shell would deliver ----
  // Hands a call to the installed dispatcher; answers not_found_text when it is not handled.
  void invoke(Call call);
  void fire_shortcut(std::uint32_t id, ShortcutEvent::State state);
  // A close request on the window: runs the window-event hook; closes it unless prevented.
  void request_close(std::string_view label);
  void change_focus(std::string_view label, bool focused);
  void choose_tray_item(std::string_view tray_id, std::string_view item_id);
  void click_tray(const TrayIconEvent& event);
  void set_hooks(Hooks hooks);

  // ---- faults ----
  void set_loop_gone(bool gone);  // posts and window requests fail
  void set_exit_deliverable(bool deliverable);
  void refuse_window_builds(bool refuse);
  void refuse_window_build(std::string label);  // build_window of exactly this label fails
  void refuse_shortcut(std::string keys);       // register_shortcut of exactly these keys fails

  // ---- records ----
  std::optional<FakeWindow> window(std::string_view label);
  // Window requests in the order they were carried out: "show main", "destroy tray-1", ...
  std::vector<std::string> requests();
  std::vector<FakeEvent> events();
  std::optional<FakeTray> tray(std::string_view id);
  std::vector<std::string> shortcuts();  // registered keys, in registration order
  std::optional<int> exit_status();      // the last delivered exit request
  void clear_records();                  // requests and events
  // Called on the emitting thread for every event, after it is recorded.
  void set_emit_listener(std::function<void(std::string_view event, std::string_view payload)>);

 private:
  bool window_request(std::string_view label, std::string verb,
                      std::function<void(FakeWindow&)> change);
  bool destroy_now(const std::string& label);
  std::expected<void, std::string> build_now(const WindowConfig& config);

  mutable std::mutex mutex_;
  Hooks hooks_;
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::map<std::string, FakeTray, std::less<>> trays_;
  std::vector<std::string> requests_;
  std::vector<FakeEvent> events_;
  std::vector<std::pair<std::string, std::uint32_t>> shortcuts_;
  std::vector<std::string> refused_shortcuts_;
  std::vector<std::string> refused_labels_;
  std::optional<int> exit_status_;
  std::function<void(std::string_view, std::string_view)> emit_listener_;
  bool loop_gone_ = false;
  bool exit_deliverable_ = true;
  bool refuse_builds_ = false;

  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace lumivane::shell
