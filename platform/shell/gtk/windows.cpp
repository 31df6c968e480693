// Windows by label: building one (its view, its chrome, its signals), the requests other
// threads make on them, and their end.
#include <algorithm>
#include <string>
#include <utility>

#include "platform/shell/gtk/app_impl.hpp"

namespace lumivane::shell::gtk {
namespace {

// Only single primary presses are recorded, as root coordinates and the event time. Double-click
// events leave the record alone. FALSE lets the view handle the press as usual.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    state->press_button = event->button;
    state->press_x = static_cast<gint>(event->x_root);
    state->press_y = static_cast<gint>(event->y_root);
    state->press_time = event->time;
  }
  return FALSE;
}

// A drag asked for after the button went up would glue the window to the pointer.
gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  // Zero marks that no primary press is pending.
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<WindowState*>(data)->press_button = 0;
  return FALSE;
}

// The hook may set prevent_close, which starts false. Returning TRUE from delete-event stops GTK
// from destroying the window.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  bool prevent = false;
  guarded("close request", [&] {
    WindowEvent event{WindowEvent::Kind::close_requested, state->label, false, false};
    if (auto& hook = state->app->hooks().on_window_event) hook(*state->app, event);
    prevent = event.prevent_close;
  });
  return prevent ? TRUE : FALSE;
}

// Focus-in and focus-out share this handler; event->in tells them apart. FALSE keeps GTK's own
// focus handling.
gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  guarded("focus", [&] {
    const bool focused = event->in != 0;
    state->app->send_focus(*state, focused);
    WindowEvent window_event{WindowEvent::Kind::focus_changed, state->label, focused, false};
    if (auto& hook = state->app->hooks().on_window_event) hook(*state->app, window_event);
  });
  return FALSE;
}

// A page that never says it has painted still gets its window shown, late.
constexpr guint painted_limit_ms = 2500;

// A view waits for its first painted frame in an off-screen window of its size: a view in a
// hidden window would not paint at all (WebKit suspends painting until it is mapped), and its
// window would then show empty until the web process caught up.
GtkWidget* offscreen_stage(GtkWindow* window, const WindowConfig& config) {
  // A window without a child gets no stage; build_window_now then shows it at once.
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
  if (view == nullptr) return nullptr;
  GtkWidget* stage = gtk_offscreen_window_new();
  const gint width = std::max(1, static_cast<gint>(config.size.width));
  const gint height = std::max(1, static_cast<gint>(config.size.height));
  gtk_window_set_default_size(GTK_WINDOW(stage), width, height);
  gtk_widget_set_size_request(stage, width, height);
  // The extra reference keeps the view alive between the remove, which drops the container's
  // reference, and the add.
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(window), view);
  gtk_container_add(GTK_CONTAINER(stage), view);
  g_object_unref(view);
  gtk_widget_show(stage);
  return stage;
}

// Moves the painted view from its stage into its window.
void leave_stage(GtkWidget* stage, GtkWindow* window) {
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(stage));
  if (view != nullptr) {
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(stage), view);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_object_unref(view);
  }
  // The stage is destroyed even when it held no view.
  gtk_widget_destroy(stage);
}

gboolean on_painted_limit(gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  // The timer is zeroed first because returning G_SOURCE_REMOVE ends the source, and
  // reveal_painted must not try to remove it a second time.
  state->reveal_timer = 0;
  guarded("reveal", [&] { state->app->reveal_painted(*state); });
  return G_SOURCE_REMOVE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  guarded("destroy", [&] { state->app->on_window_destroyed(state); });
}

}  // namespace

WindowState* GtkApp::window(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// On the main thread the action runs at once, and the result says whether the label exists. Other
// threads check the lock-guarded label list and post the action. The window may be gone by the
// time it runs, so it is looked up again and silently skipped.
bool GtkApp::request(std::string_view label, std::function<void(WindowState&)> action) {
  if (is_main_thread()) {
    WindowState* state = window(label);
    if (!state) return false;
    action(*state);
    return true;
  }
  if (!has_window(label)) return false;
  return post([this, label = std::string(label), action = std::move(action)] {
    if (WindowState* state = window(label)) action(*state);
  });
}

// labels_ is the copy of the window labels that other threads read, guarded by labels_mutex_.
bool GtkApp::has_window(std::string_view label) {
  std::lock_guard lock(labels_mutex_);
  return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
}

std::vector<std::string> GtkApp::window_labels() {
  std::lock_guard lock(labels_mutex_);
  // A copy is taken under the lock.
  return labels_;
}

bool GtkApp::unminimize_window(std::string_view label) {
  return request(label, [](WindowState& s) { gtk_window_deiconify(s.window); });
}
bool GtkApp::show_window(std::string_view label) {
  return request(label, [](WindowState& s) { gtk_widget_show(GTK_WIDGET(s.window)); });
}
bool GtkApp::hide_window(std::string_view label) {
  return request(label, [](WindowState& s) { gtk_widget_hide(GTK_WIDGET(s.window)); });
}
bool GtkApp::focus_window(std::string_view label) {
  return request(label, [](WindowState& s) {
    // gtk_get_current_event_time gives GDK_CURRENT_TIME when no event is being handled.
    gtk_window_present_with_time(s.window, gtk_get_current_event_time());
  });
}
bool GtkApp::destroy_window(std::string_view label) {
  return request(label, [](WindowState& s) { gtk_widget_destroy(GTK_WIDGET(s.window)); });
}
bool GtkApp::move_window(std::string_view label, Position top_left) {
  return request(label, [top_left](WindowState& s) {
    gtk_window_move(s.window, static_cast<gint>(top_left.x), static_cast<gint>(top_left.y));
  });
}
bool GtkApp::resize_window(std::string_view label, Size size) {
  return request(label, [size](WindowState& s) {
    // Each side is clamped to at least 1.
    gtk_window_resize(s.window, std::max(1, static_cast<gint>(size.width)),
                      std::max(1, static_cast<gint>(size.height)));
  });
}

std::expected<void, std::string> GtkApp::build_window(const WindowConfig& config) {
  auto result = run_on_main([this, &config] { return build_window_now(config); });
  if (!result) return std::unexpected("the event loop is gone");
  return *result;
}

// The view comes first, and make_view may hand back a spare one. Then the window is set up, its
// signals connected, the page loaded, the window registered, and finally staged or shown.
std::expected<void, std::string> GtkApp::build_window_now(const WindowConfig& config) {
  if (windows_.contains(config.label)) {
    return std::unexpected("a window labelled " + config.label + " already exists");
  }
  auto state = std::make_unique<WindowState>();
  state->app = this;
  state->label = config.label;
  WebKitWebView* view = make_view(*state, config);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), state.get());
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), state.get());

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  state->window = window;
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, std::max(1, static_cast<gint>(config.size.width)),
                              std::max(1, static_cast<gint>(config.size.height)));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (config.min_size) {
    hints.min_width = static_cast<gint>(config.min_size->width);
    hints.min_height = static_cast<gint>(config.min_size->height);
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_size) {
    hints.max_width = static_cast<gint>(config.max_size->width);
    hints.max_height = static_cast<gint>(config.max_size->height);
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  // Geometry hints are set only when a minimum or maximum size is given.
  if (hint_mask) gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(hint_mask));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_keep_above(window, config.always_on_top);
  if (config.all_workspaces) gtk_window_stick(window);
  gtk_window_set_accept_focus(window, config.focus);
  gtk_window_set_focus_on_map(window, config.focus);
  if (!config.focus) gtk_widget_set_can_focus(GTK_WIDGET(view), FALSE);
  // Centring wins over an explicit position.
  if (config.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (config.position) {
    gtk_window_move(window, static_cast<gint>(config.position->x),
                    static_cast<gint>(config.position->y));
  }
  dress_window(window, view, config);

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), state.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), state.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), state.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), state.get());

  // The page is appended to the origin as given, so own_page accepts the navigation.
  const std::string uri = std::string(origin) + config.page;
  webkit_web_view_load_uri(view, uri.c_str());

  WindowState* raw = state.get();
  // raw stays valid after the move, because the map owns the same WindowState.
  windows_.emplace(config.label, std::move(state));
  // The first entry of build_order_ is the view that later windows share a web process with.
  build_order_.push_back(raw);
  {
    std::lock_guard lock(labels_mutex_);
    labels_.push_back(config.label);
  }
  // Recycling follows shown_when_painted even for windows built hidden.
  raw->recycle_view = config.shown_when_painted;
  // For example, a window that is visible and shown_when_painted goes to a stage, and it appears
  // either on reveal_painted or after 2500 ms. A hidden window is neither staged nor shown.
  if (config.visible && config.shown_when_painted) raw->stage = offscreen_stage(window, config);
  if (raw->stage != nullptr) {
    raw->reveal_timer = g_timeout_add(painted_limit_ms, on_painted_limit, raw);
  } else if (config.visible) {
    gtk_widget_show(GTK_WIDGET(window));
  }
  return {};
}

void GtkApp::reveal_painted(WindowState& state) {
  // Without a stage this does nothing, so a late painted signal or timer firing after the reveal
  // is harmless.
  if (state.stage == nullptr) return;
  if (state.reveal_timer != 0) g_source_remove(std::exchange(state.reveal_timer, 0));
  leave_stage(std::exchange(state.stage, nullptr), state.window);
  gtk_widget_show(GTK_WIDGET(state.window));
}

WindowState* GtkApp::first_window() {
  // This is the entry at the map's start, which is not necessarily the first window built.
  return windows_.empty() ? nullptr : windows_.begin()->second.get();
}

void GtkApp::on_window_destroyed(WindowState* state) {
  // The label is copied because erasing the map entry destroys state.
  const std::string label = state->label;
  // The bridge handler is disconnected first so no script message reaches the state while it is
  // torn down.
  g_signal_handlers_disconnect_by_data(state->content, state);
  // The view is still parented, either in its window or in its stage, which keep_spare_view
  // requires before it detaches it.
  if (state->recycle_view) keep_spare_view(*state);
  // Removing the pending timer keeps it from firing on the freed state.
  if (state->reveal_timer != 0) g_source_remove(state->reveal_timer);
  if (state->stage != nullptr) gtk_widget_destroy(state->stage);
  std::erase(build_order_, state);
  {
    std::lock_guard lock(labels_mutex_);
    std::erase(labels_, label);
  }
  windows_.erase(label);  // state is gone from here on
  // Closing the last window starts the exit with code 0, unless an exit is already under way.
  if (windows_.empty() && !exiting_) begin_exit(0);
}

}  // namespace lumivane::shell::gtk
