#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "config/app_config.hpp"
#include "json/writer.hpp"
#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/assets.hpp"

namespace lumivane::shell::gtk {
namespace {

constexpr std::string_view scheme = "lumivane";
constexpr std::string_view origin = "lumivane://app/";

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

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  guarded("scheme", [&] {
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto served = serve_asset(path ? path : "/");
    if (!served) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const auto length = static_cast<gint64>(served->body.size());
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    const std::string content_type(served->content_type);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    // Setting the headers drops the content type set above: it goes in the headers too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    if (served->html) {
      const std::string policy(config::content_security_policy());
      soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  });
}

bool own_page(const char* uri) { return uri && std::string_view(uri).starts_with(origin); }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  bool allow = false;
  guarded("decide-policy", [&] {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      allow = true;
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      allow = own_page(uri) || (uri && std::string_view(uri) == "about:blank");
    }
    // New windows: refused.
  });
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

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
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<WindowState*>(data)->press_button = 0;
  return FALSE;
}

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

void on_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  guarded("destroy", [&] { state->app->on_window_destroyed(state); });
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  guarded("bridge", [&] { state->app->on_script_message(*state, message, reply); });
  return TRUE;
}

// The macOS window buttons, drawn over the page's empty corner at the top left.
GtkWidget* window_buttons(GtkWindow* window) {
  static bool styled = false;
  if (!styled) {
    styled = true;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    ".lmvn-buttons { margin: 14px 0 0 14px; }"
                                    ".lmvn-buttons button { min-width: 12px; min-height: 12px;"
                                    " padding: 0; margin-right: 8px; border-radius: 6px;"
                                    " border: none; box-shadow: none; background-image: none; }"
                                    ".lmvn-buttons .close { background-color: #ff5f57; }"
                                    ".lmvn-buttons .minimize { background-color: #febc2e; }"
                                    ".lmvn-buttons .zoom { background-color: #28c840; }"
                                    // Without a compositor GTK frames the window for its
                                    // resize grips; the page fills it edge to edge instead.
                                    "window.lmvn-frameless, window.lmvn-frameless decoration {"
                                    " padding: 0; margin: 0; border: none; border-radius: 0;"
                                    " box-shadow: none; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "lmvn-buttons");
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  struct Button {
    const char* style;
    const char* name;
    void (*action)(GtkWindow*);
  };
  static const Button buttons[] = {
      {"close", "Fermer", [](GtkWindow* w) { gtk_window_close(w); }},
      {"minimize", "Réduire", [](GtkWindow* w) { gtk_window_iconify(w); }},
      {"zoom", "Agrandir",
       [](GtkWindow* w) {
         if (gtk_window_is_maximized(w)) {
           gtk_window_unmaximize(w);
         } else {
           gtk_window_maximize(w);
         }
       }},
  };
  for (const Button& button : buttons) {
    GtkWidget* widget = gtk_button_new();
    gtk_widget_set_name(widget, button.style);
    gtk_widget_set_tooltip_text(widget, button.name);
    gtk_widget_set_can_focus(widget, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), button.style);
    g_object_set_data(G_OBJECT(widget), "lmvn-action", reinterpret_cast<gpointer>(button.action));
    g_signal_connect(widget, "clicked", G_CALLBACK(+[](GtkButton* self, gpointer target) {
                       auto action = reinterpret_cast<void (*)(GtkWindow*)>(
                           g_object_get_data(G_OBJECT(self), "lmvn-action"));
                       action(GTK_WINDOW(target));
                     }),
                     window);
    gtk_box_pack_start(GTK_BOX(box), widget, FALSE, FALSE, 0);
  }
  return box;
}

}  // namespace

GtkApp::GtkApp(Hooks hooks, Options options, SingleInstance* single_instance)
    : hooks_(std::move(hooks)),
      options_(std::move(options)),
      main_thread_(std::this_thread::get_id()),
      loop_(g_main_loop_new(nullptr, FALSE)),
      single_instance_(single_instance) {
#ifdef LUMIVANE_AUTOMATION
  for (const std::string& arg : options_.args) automation_ = automation_ || arg == "--automation";
#endif
  shortcuts_ = std::make_unique<ShortcutGrabs>([this](const ShortcutEvent& event) {
    if (hooks_.on_shortcut) hooks_.on_shortcut(*this, event);
  });
  single_instance_->set_handler([this](std::vector<std::string> args, std::string cwd) {
    if (hooks_.on_second_instance) hooks_.on_second_instance(*this, args, cwd);
  });
}

bool GtkApp::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

bool GtkApp::post(std::function<void()> work) {
  if (!accepting_.load()) return false;
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guarded("posted work", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

WindowState* GtkApp::window(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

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

bool GtkApp::has_window(std::string_view label) {
  std::lock_guard lock(labels_mutex_);
  return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
}

std::vector<std::string> GtkApp::window_labels() {
  std::lock_guard lock(labels_mutex_);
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
    gtk_window_resize(s.window, std::max(1, static_cast<gint>(size.width)),
                      std::max(1, static_cast<gint>(size.height)));
  });
}

std::expected<void, std::string> GtkApp::build_window(const WindowConfig& config) {
  auto result = run_on_main([this, &config] { return build_window_now(config); });
  if (!result) return std::unexpected("the event loop is gone");
  return *result;
}

WebKitWebContext* GtkApp::context_for(const WindowConfig& config) {
  if (context_) return context_;
  WebKitWebsiteDataManager* data = nullptr;
  if (config.data_directory.empty()) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    const std::string folder = config.data_directory.string();
    data = webkit_website_data_manager_new("base-data-directory", folder.c_str(),
                                           "base-cache-directory", folder.c_str(), nullptr);
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string name(scheme);
  webkit_web_context_register_uri_scheme(context_, name.c_str(), serve_scheme_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
#ifdef LUMIVANE_AUTOMATION
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(
        context_, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, "Lumivane");
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          // The session drives the first window's view (the main window).
          g_signal_connect(
              session, "create-web-view",
              G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                auto* gtk_app = static_cast<GtkApp*>(app);
                WindowState* state = gtk_app->window("main");
                if (!state) state = gtk_app->first_window();
                return state ? state->view : nullptr;
              }),
              self);
        }),
        this);
  }
#endif
  return context_;
}

std::expected<void, std::string> GtkApp::build_window_now(const WindowConfig& config) {
  if (windows_.contains(config.label)) {
    return std::unexpected("a window labelled " + config.label + " already exists");
  }
  WebKitWebContext* context = context_for(config);
  auto state = std::make_unique<WindowState>();
  state->app = this;
  state->label = config.label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "lumivane",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::lumivane",
                   G_CALLBACK(on_bridge_message), state.get());
  std::vector<std::string> scripts;
  std::string label_script = "window.__LMVN_WINDOW__ = Object.freeze({\"label\":";
  label_script += json::script_safe(json::string_literal(config.label));
  label_script += "});";
  scripts.push_back(std::move(label_script));
  scripts.insert(scripts.end(), config.init_scripts.begin(), config.init_scripts.end());
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  // Without acceleration the web processes need far less memory (see bench/shell.sh).
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.console_to_stderr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, "settings", settings,
                                            "is-controlled-by-automation", automation_, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  state->view = view;
  state->content = content;
  if (config.background) {
    const GdkRGBA colour{config.background->r / 255.0, config.background->g / 255.0,
                         config.background->b / 255.0, config.background->a / 255.0};
    webkit_web_view_set_background_color(view, &colour);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), state.get());
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), state.get());
  gtk_drag_dest_unset(GTK_WIDGET(view));  // dropped files are refused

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
  if (hint_mask) gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(hint_mask));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_keep_above(window, config.always_on_top);
  if (config.all_workspaces) gtk_window_stick(window);
  gtk_window_set_accept_focus(window, config.focus);
  gtk_window_set_focus_on_map(window, config.focus);
  if (!config.focus) gtk_widget_set_can_focus(GTK_WIDGET(view), FALSE);
  if (config.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (config.position) {
    gtk_window_move(window, static_cast<gint>(config.position->x),
                    static_cast<gint>(config.position->y));
  }
  if (config.background) {
    // The window's own colour shows until the page has drawn.
    GtkCssProvider* css = gtk_css_provider_new();
    char rule[96];
    std::snprintf(rule, sizeof rule, "window { background-color: rgba(%d,%d,%d,%.3f); }",
                  config.background->r, config.background->g, config.background->b,
                  config.background->a / 255.0);
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }

  if (config.decorations && config.full_size_content && config.title_hidden) {
    // Client-side decorations without a visible title bar; the page draws its own and the
    // three window buttons float over its top-left gap.
    GtkWidget* empty_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(empty_title_bar, -1, 0);
    gtk_window_set_titlebar(window, empty_title_bar);
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window)), "lmvn-frameless");
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), window_buttons(window));
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_widget_show_all(overlay);
  } else {
    gtk_window_set_decorated(window, config.decorations);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
  }

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), state.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), state.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), state.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), state.get());

  const std::string uri = std::string(origin) + config.page;
  webkit_web_view_load_uri(view, uri.c_str());

  WindowState* raw = state.get();
  windows_.emplace(config.label, std::move(state));
  {
    std::lock_guard lock(labels_mutex_);
    labels_.push_back(config.label);
  }
  if (config.visible) gtk_widget_show(GTK_WIDGET(raw->window));
  return {};
}

WindowState* GtkApp::first_window() {
  return windows_.empty() ? nullptr : windows_.begin()->second.get();
}

void GtkApp::on_window_destroyed(WindowState* state) {
  const std::string label = state->label;
  g_signal_handlers_disconnect_by_data(state->content, state);
  {
    std::lock_guard lock(labels_mutex_);
    std::erase(labels_, label);
  }
  windows_.erase(label);  // state is gone from here on
  if (windows_.empty() && !exiting_) begin_exit(0);
}

void GtkApp::send_focus(WindowState& state, bool focused) {
  if (!config::shell_operation_allowed("event.listen", state.label)) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "e", g_variant_new_string("lumivane://focus-changed"));
  g_variant_builder_add(&builder, "{sv}", "p", g_variant_new_string(focused ? "true" : "false"));
  webkit_web_view_call_async_javascript_function(
      state.view, "window.__lmvn_emit && window.__lmvn_emit(e, p);", -1,
      g_variant_builder_end(&builder), nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool GtkApp::emit(std::string_view event, std::string_view payload_json) {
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
    if (!config::shell_operation_allowed("event.listen", label)) continue;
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
  return post([this, status] { begin_exit(status); });
}

void GtkApp::begin_exit(int status) {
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
  if (is_main_thread()) {
    guarded("clean-up", [&] { cleanup(); });
  } else {
    accepting_ = false;
    single_instance_->release();
  }
  std::fflush(nullptr);
  std::_Exit(status);
}

void GtkApp::run() {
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
  exit_process(exit_status_);
}

std::expected<std::uint32_t, std::string> GtkApp::register_shortcut(std::string_view keys) {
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
