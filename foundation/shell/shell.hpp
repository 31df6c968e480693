// The web-view shell as the system's own code sees it: one application handle, the calls it
// hands to the dispatcher, and the records they exchange. No GTK here; the GTK shell and the
// fake shell both implement App.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane::shell {

class App;

// ---- windows -------------------------------------------------------------------------------

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Size {
  double width = 0, height = 0;  // logical points
};

struct Position {
  double x = 0, y = 0;  // logical points, global space, origin top-left of the primary display
};

// Everything a web-view window is built from. Defaults are the shell's defaults.
struct WindowConfig {
  std::string label;
  std::string page = "index.html";  // served from the embedded asset set
  std::string title;
  Size size{800, 600};
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  std::optional<Position> position;  // top-left corner; ignored when centered
  bool centered = false;
  bool visible = true;
  // With visible: kept hidden until the page says it has painted (the shell's window.painted
  // operation), so it never shows empty; shown anyway after a short limit.
  bool shown_when_painted = false;
  bool decorations = true;
  bool resizable = true;
  bool always_on_top = false;
  bool all_workspaces = false;  // visible on every workspace
  bool focus = true;            // takes the focus when shown
  bool shadow = true;
  // macOS title-bar attributes of the main window; a shell without them ignores them.
  bool title_bar_transparent = false;
  bool title_hidden = false;
  bool full_size_content = false;
  std::optional<Rgba> background;
  // Scripts run in the main frame before the page's own scripts, in this order.
  std::vector<std::string> init_scripts;
  // The web data folder; empty means an ephemeral (memory-only) data store.
  std::filesystem::path data_directory;
};

struct WindowEvent {
  enum class Kind { focus_changed, close_requested };
  Kind kind = Kind::focus_changed;
  std::string label;
  bool focused = false;        // focus_changed: the new state
  bool prevent_close = false;  // close_requested: the handler sets it to keep the window
};

// ---- menu-bar icon -------------------------------------------------------------------------

// RGBA pixels, four bytes each, row by row from the top-left corner.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct MenuEntry {
  enum class Kind { item, submenu, separator };
  Kind kind = Kind::item;
  std::string id;  // item: carried back by the menu callback
  std::string label;
  bool enabled = true;
  std::vector<MenuEntry> children;  // submenu

  static MenuEntry item(std::string id, std::string label, bool enabled = true) {
    return {Kind::item, std::move(id), std::move(label), enabled, {}};
  }
  static MenuEntry submenu(std::string label, std::vector<MenuEntry> children) {
    return {Kind::submenu, {}, std::move(label), true, std::move(children)};
  }
  static MenuEntry separator() { return {Kind::separator, {}, {}, true, {}}; }
};

struct TrayIconEvent {
  enum class Kind { click, double_click, enter, move, leave };
  enum class Button { left, right, middle };
  enum class State { up, down };
  Kind kind = Kind::click;
  Button button = Button::left;
  State state = State::up;
  std::string id;
};

struct TrayConfig {
  std::string id;
  std::string tooltip;
  std::optional<RgbaImage> icon;
  std::vector<MenuEntry> menu;
  bool menu_on_left_click = true;
  // Both run on the main thread.
  std::function<void(App&, std::string_view item_id)> on_menu;
  std::function<void(App&, const TrayIconEvent&)> on_icon;
};

// ---- global shortcuts ----------------------------------------------------------------------

struct ShortcutEvent {
  enum class State { pressed, released };
  std::uint32_t id = 0;  // the id register_shortcut answered for this shortcut
  State state = State::pressed;
};

// ---- calls ---------------------------------------------------------------------------------

// Takes exactly one answer and hands it to the page. A success is a compact JSON text, a failure
// a message string (the page receives it as a JSON string). Any thread may answer. A second
// answer is dropped; a reply destroyed unanswered answers with a failure so no promise hangs.
class Reply {
 public:
  // ok: true with a JSON text, false with a message.
  using Sink = std::function<void(bool ok, std::string text)>;

  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      drop();
      sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { drop(); }

  void succeed(std::string json) { answer(true, std::move(json)); }
  void fail(std::string message) { answer(false, std::move(message)); }
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  void answer(bool ok, std::string text) {
    if (!sink_) return;
    auto sink = std::exchange(sink_, nullptr);
    try {
      sink(ok, std::move(text));
    } catch (...) {
      // The page has gone or the sink broke: nothing left to tell.
    }
  }
  void drop() { answer(false, "No answer was given to this call"); }

  Sink sink_;
};

// One call of an application command, as the shell hands it over.
struct Call {
  std::string name;
  nlohmann::json args;  // parsed by the program's argument reader
  std::string window;   // label of the calling window
  App* app = nullptr;
  Reply reply;
};

// The text the shell rejects a call with when the dispatcher does not handle its name.
inline std::string not_found_text(std::string_view name) {
  std::string text = "Command ";
  text.append(name);
  text.append(" not found");
  return text;
}

// ---- the application -----------------------------------------------------------------------

enum class RunEvent { ready, exit_requested, exit };

// What the application run installs; the shell calls each on the main thread.
struct Hooks {
  std::function<std::expected<void, std::string>(App&)> setup;
  std::function<void(App&, WindowEvent&)> on_window_event;
  std::function<void(App&, RunEvent)> on_run_event;
  // The dispatcher: false when it does not handle the name; the shell then answers
  // not_found_text itself. When it answers true the call (and its reply) has been taken.
  std::function<bool(Call&)> invoke;
  std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>
      on_second_instance;
  // Called on the thread that delivers shortcut events.
  std::function<void(App&, const ShortcutEvent&)> on_shortcut;
};

// The application handle. Lives until the process ends; pass it by reference or pointer.
// Window, tray and shortcut work is carried to the main thread by the implementation: a request
// made on the main thread runs at once, one made elsewhere is posted. Results of requests say
// whether the request could be made; callers that ignore failures may drop them.
class App {
 public:
  virtual ~App() = default;

  // Windows, by label.
  virtual std::expected<void, std::string> build_window(const WindowConfig& config) = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual bool unminimize_window(std::string_view label) = 0;
  virtual bool show_window(std::string_view label) = 0;
  virtual bool hide_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  // Closes the window without raising a close request.
  virtual bool destroy_window(std::string_view label) = 0;
  virtual bool move_window(std::string_view label, Position top_left) = 0;
  virtual bool resize_window(std::string_view label, Size size) = 0;

  // The main thread. post queues the work behind what is already queued, even when called on
  // the main thread; false when the event loop is gone.
  virtual bool post(std::function<void()> work) = 0;
  virtual bool is_main_thread() const = 0;

  // Sends an event to every web view; payload is a JSON text. Any thread; never waits.
  virtual bool emit(std::string_view event, std::string_view payload_json) = 0;

  // Asks the event loop to exit with this status; false when the request cannot be delivered.
  virtual bool request_exit(int status) = 0;
  // Runs the shell's clean-up and ends the process with this status.
  [[noreturn]] virtual void exit_process(int status) = 0;

  // Menu-bar icons, by id.
  virtual std::expected<void, std::string> build_tray(TrayConfig config) = 0;
  virtual bool has_tray(std::string_view id) = 0;
  virtual bool set_tray_tooltip(std::string_view id, std::string_view tooltip) = 0;
  virtual bool set_tray_image(std::string_view id, const RgbaImage& image) = 0;

  // Global shortcuts. register_shortcut parses the shortcut text and registers it on the main
  // thread, waiting for the outcome; the answer is the id every event of it carries.
  virtual std::expected<std::uint32_t, std::string> register_shortcut(std::string_view keys) = 0;
  virtual bool unregister_all_shortcuts() = 0;

  // The program's version text ("1.3.1").
  virtual std::string version() const = 0;
};

}  // namespace lumivane::shell
