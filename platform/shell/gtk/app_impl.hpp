// The GTK application's internals, shared by its source files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/shell/gtk/gobject_ref.hpp"
#include "platform/shell/gtk/gtk_app.hpp"
#include "platform/shell/gtk/shortcuts.hpp"
#include "platform/shell/gtk/single_instance.hpp"

namespace lumivane::shell::gtk {

// The application's own pages: served by the custom scheme, the only ones the bridge answers.
inline constexpr std::string_view scheme = "lumivane";
inline constexpr std::string_view origin = "lumivane://app/";

// Every GLib callback catches: nothing may unwind through a C frame.
template <typename F>
void guarded(const char* where, F&& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    std::cerr << "lumivane: " << where << ": " << error.what() << '\n';
  } catch (...) {
    std::cerr << "lumivane: " << where << ": unknown exception\n";
  }
}

class GtkApp;

struct WindowState {
  GtkApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Until its page says it has painted (or the timer fires), the view waits in an off-screen
  // window and its own stays hidden.
  GtkWidget* stage = nullptr;
  guint reveal_timer = 0;
  bool recycle_view = false;  // its view serves the next such window
  // The last primary press in the view, which a drag started from the page uses.
  guint press_button = 0;
  gint press_x = 0, press_y = 0;
  guint32 press_time = 0;
};

struct TrayState;

class GtkApp final : public App {
 public:
  GtkApp(Hooks hooks, Options options, SingleInstance* single_instance);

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

  [[noreturn]] void run();
  bool automation() const { return automation_; }
  const Options& options() const { return options_; }
  Hooks& hooks() { return hooks_; }

  // Main thread only.
  WindowState* window(std::string_view label);
  WindowState* first_window();
  void begin_exit(int status);
  void emit_now(std::string_view event, std::string_view payload_json);
  void send_focus(WindowState& state, bool focused);
  void on_window_destroyed(WindowState* state);
  // Shows a window kept hidden until its page painted; nothing for any other window.
  void reveal_painted(WindowState& state);
  void on_script_message(WindowState& state, JSCValue* message, WebKitScriptMessageReply* reply);

  // Runs work on the main thread and waits for its result (at once on the main thread).
  template <typename F>
  auto run_on_main(F work) -> std::optional<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    if (is_main_thread()) return work();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    if (!post([promise, work = std::move(work)]() mutable { promise->set_value(work()); })) {
      return std::nullopt;
    }
    try {
      return future.get();
    } catch (const std::future_error&) {
      return std::nullopt;  // the work was dropped with the loop
    }
  }
  // A window request: at once on the main thread, otherwise posted.
  bool request(std::string_view label, std::function<void(WindowState&)> action);

 private:
  std::expected<void, std::string> build_window_now(const WindowConfig& config);
  // The web context every view shares, made with the first window's data folder.
  WebKitWebContext* context_for(const WindowConfig& config);
  // A window's view: its bridge handler and scripts, its settings, the navigation policy.
  WebKitWebView* make_view(WindowState& state, const WindowConfig& config);
  // The view a new one shares its web process with: the oldest open window's.
  WebKitWebView* process_sharing_view();
  // Keeps a closing window's view for the next window shown once painted: every new view costs
  // WebKit memory it never gives back (about 20 KB, in what it builds with the view), which an
  // identification every few seconds would pile up.
  void keep_spare_view(WindowState& state);
  static constexpr std::size_t max_spare_views = 4;
  void cleanup();

  Hooks hooks_;
  Options options_;
  std::thread::id main_thread_;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> accepting_{true};  // false once the loop is gone
  bool exiting_ = false;
  int exit_status_ = 0;
  GObjectRef<WebKitWebContext> context_;
  std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows_;
  std::vector<WindowState*> build_order_;  // open windows, oldest first
  std::vector<GObjectRef<WebKitWebView>> spare_views_;
  std::mutex labels_mutex_;
  std::vector<std::string> labels_;  // mirror of windows_ for other threads
  std::map<std::string, TrayState*, std::less<>> trays_;
  std::unique_ptr<ShortcutGrabs> shortcuts_;
  SingleInstance* single_instance_;
  bool automation_ = false;  // driven by WebDriver: views are built for the automation session
};

// The window's colour until the page draws, and its frame: the system's, none, or a hidden title
// bar with the three window buttons over the page (chrome.cpp).
void dress_window(GtkWindow* window, WebKitWebView* view, const WindowConfig& config);
// Native open and save dialogs; answer gets "o"/"e" and the JSON text, on the main thread.
void run_file_dialog(GtkApp& app, WindowState& state, bool save, const nlohmann::json& options,
                     std::function<void(std::string reply)> answer);
// Tray (GtkStatusIcon).
std::expected<TrayState*, std::string> make_tray(GtkApp& app, TrayConfig config);
void set_tray_tooltip_now(TrayState& tray, std::string_view tooltip);
bool set_tray_image_now(TrayState& tray, const RgbaImage& image);

}  // namespace lumivane::shell::gtk
