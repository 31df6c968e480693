// The GTK application: the main loop and posting to it, events to the pages, exit, shortcuts,
// and building and running the application.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "config/app_config.hpp"
#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/bridge.hpp"

namespace lumivane::shell::gtk {

// main_thread_ is the constructing thread, and is_main_thread compares against it. So the app must
// be built on the thread that later calls run().
GtkApp::GtkApp(Hooks hooks, Options options, SingleInstance* single_instance)
    : hooks_(std::move(hooks)),
      options_(std::move(options)),
      main_thread_(std::this_thread::get_id()),
      loop_(g_main_loop_new(nullptr, FALSE)),
      single_instance_(single_instance) {
#ifdef LUMIVANE_AUTOMATION
  // Once any argument equals "--automation", the || keeps the flag set.
  for (const std::string& arg : options_.args) automation_ = automation_ || arg == "--automation";
#endif
  // hooks_ is read each time a shortcut fires, so a hook replaced through hooks() takes effect.
  shortcuts_ = std::make_unique<ShortcutGrabs>([this](const ShortcutEvent& event) {
    if (hooks_.on_shortcut) hooks_.on_shortcut(*this, event);
  });
  single_instance_->set_handler([this](std::vector<std::string> args, std::string cwd) {
    if (hooks_.on_second_instance) hooks_.on_second_instance(*this, args, cwd);
  });
}

bool GtkApp::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

bool GtkApp::post(std::function<void()> work) {
  // accepting_ turns false after the loop ends or during exit. A refused post returns false
  // instead of queueing work that would never run.
  if (!accepting_.load()) return false;
  // GLib carries only a pointer, so the work is boxed on the heap. The destroy notify frees the
  // box when GLib removes the source.
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // G_SOURCE_REMOVE makes each posted piece of work run once.
        guarded("posted work", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

void GtkApp::send_focus(WindowState& state, bool focused) {
  if (!operation_allowed("event.listen", state.label)) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "e", g_variant_new_string("lumivane://focus-changed"));
  g_variant_builder_add(&builder, "{sv}", "p", g_variant_new_string(focused ? "true" : "false"));
  webkit_web_view_call_async_javascript_function(
      state.view, "window.__lmvn_emit && window.__lmvn_emit(e, p);", -1,
      g_variant_builder_end(&builder), nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool GtkApp::emit(std::string_view event, std::string_view payload_json) {
  // Off the main thread, the event and payload are copied into owned strings, because the caller's
  // views may be gone before the posted work runs.
  if (is_main_thread()) {
    emit_now(event, payload_json);
    return true;
  }
  return post([this, event = std::string(event), payload = std::string(payload_json)] {
    emit_now(event, payload);
  });
}

void GtkApp::emit_now(std::string_view event, std::string_view payload_json) {
  const std::string name(event), payload(payload_json);
  for (auto& [label, state] : windows_) {
    // Views whose label may not listen never receive events.
    if (!operation_allowed("event.listen", label)) continue;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "e", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "p", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(
        state->view, "window.__lmvn_emit && window.__lmvn_emit(e, p);", -1,
        g_variant_builder_end(&builder), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

bool GtkApp::request_exit(int status) {
  // Exit always goes through the queue, even from the main thread.
  return post([this, status] { begin_exit(status); });
}

void GtkApp::begin_exit(int status) {
  // Only the first request counts: request_exit(2) then request_exit(0) still exits with status 2.
  if (exiting_) return;
  exiting_ = true;
  exit_status_ = status;
  if (hooks_.on_run_event) hooks_.on_run_event(*this, RunEvent::exit_requested);
  g_main_loop_quit(loop_);
}

void GtkApp::cleanup() {
  accepting_ = false;
  if (shortcuts_) shortcuts_->ungrab_all();
  single_instance_->release();
}

void GtkApp::exit_process(int status) {
  // Off the main thread, shortcut grabs are left alone; only the instance lock is released.
  if (is_main_thread()) {
    guarded("clean-up", [&] { cleanup(); });
  } else {
    accepting_ = false;
    single_instance_->release();
  }
  // _Exit skips stdio flushing and destructors, so all C streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

void GtkApp::run() {
  // Setup is posted so that it runs inside the loop, after the ready event. A failed setup exits
  // with status 1 without the exit event.
  post([this] {
    if (hooks_.on_run_event) hooks_.on_run_event(*this, RunEvent::ready);
    if (!hooks_.setup) return;
    auto result = hooks_.setup(*this);
    if (!result) {
      std::cerr << "lumivane: setup failed: " << result.error() << '\n';
      exit_process(1);
    }
  });
  g_main_loop_run(loop_);
  accepting_ = false;
  guarded("exit", [&] {
    if (hooks_.on_run_event) hooks_.on_run_event(*this, RunEvent::exit);
  });
  // The status is the one begin_exit recorded, or 0 if it never ran.
  exit_process(exit_status_);
}

std::expected<std::uint32_t, std::string> GtkApp::register_shortcut(std::string_view keys) {
  // Parsing happens on the calling thread. A nullopt from run_on_main means the loop refused or
  // dropped the work.
  auto parsed = parse_shortcut(keys);
  if (!parsed) return std::unexpected(parsed.error());
  auto result = run_on_main([this, shortcut = *parsed] { return shortcuts_->grab(shortcut); });
  if (!result) return std::unexpected("the event loop is gone");
  return *result;
}

bool GtkApp::unregister_all_shortcuts() {
  return run_on_main([this] {
           shortcuts_->ungrab_all();
           return true;
         })
      .value_or(false);
}

std::string GtkApp::version() const { return std::string(config::version); }

std::expected<App*, std::string> build(Hooks hooks, Options options) {
  // Before anything touches the display: a second launch ends here, showing nothing.
  auto* instance = new SingleInstance;  // lives until the process ends
  if (options.single_instance &&
      instance->acquire_or_notify(options.args) == SingleInstance::Outcome::notified) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  return new GtkApp(std::move(hooks), std::move(options), instance);
}

void run(App& app) { static_cast<GtkApp&>(app).run(); }

bool another_instance_running() { return SingleInstance::held_elsewhere(); }

}  // namespace lumivane::shell::gtk
