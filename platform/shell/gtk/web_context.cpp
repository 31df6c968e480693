// The web side of a window: the one web context, the scheme that serves the embedded assets,
// the navigation policy, and each window's view with its bridge handler and scripts.
#include <libsoup/soup.h>

#include "config/app_config.hpp"
#include "foundation/json/writer.hpp"
#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/assets.hpp"
#include "platform/shell/gtk/gobject_ref.hpp"

namespace lumivane::shell::gtk {
namespace {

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
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    const auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
    const std::string content_type(served->content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // Setting the headers drops the content type set above: it goes in the headers too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    if (served->html) {
      const std::string policy(config::content_security_policy());
      soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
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

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  guarded("bridge", [&] { state->app->on_script_message(*state, message, reply); });
  return TRUE;
}

// The shared web process's memory as WebKit measures it (its anonymous private dirty pages,
// about 32 MiB for the idle interface), in MiB: the cleanup thresholds are shares of the limit.
constexpr guint memory_limit_mib = 512;
constexpr guint conservative_cleanup_mib = 40;
constexpr guint strict_cleanup_mib = 256;

}  // namespace

WebKitWebContext* GtkApp::context_for(const WindowConfig& config) {
  if (context_) return context_.get();
  GObjectRef<WebKitWebsiteDataManager> data;
  if (config.data_directory.empty()) {
    data = adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    const std::string folder = config.data_directory.string();
    data = adopt(webkit_website_data_manager_new("base-data-directory", folder.c_str(),
                                                 "base-cache-directory", folder.c_str(), nullptr));
  }
  // Every card leaves font data and freed heap in the web process the views share (about
  // 0.7 MiB a call), which WebKit's default limits (shares of the machine's memory) let pile up
  // by hundreds of MiB. Its conservative cleanup (inactive fonts, caches, the freed heap handed
  // back) takes nearly all of it and costs the next card nothing, and about 2 ms when there is
  // nothing to take; so it starts a little above the idle interface. The strict one also drops
  // compiled code and collects garbage, which would slow the next card: it keeps its distance.
  // The poll reads the process's whole memory map: every second or two it tripled the idle web
  // process's CPU, every 30 s it does not show.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, memory_limit_mib);
  webkit_memory_pressure_settings_set_conservative_threshold(
      pressure, static_cast<double>(conservative_cleanup_mib) / memory_limit_mib);
  webkit_memory_pressure_settings_set_strict_threshold(
      pressure, static_cast<double>(strict_cleanup_mib) / memory_limit_mib);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 30.0);
  context_ = adopt(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                      "memory-pressure-settings", pressure, nullptr)));
  webkit_memory_pressure_settings_free(pressure);
  data.reset();
  WebKitWebContext* context = context_.get();
  // Not the document viewer's model: it drops a resource as soon as no page uses it, so each
  // card decoded the scripts and fonts afresh, and the web process kept every copy's compiled
  // code and font data (about 0.5 MiB a call). Kept, they serve the next card.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  const std::string name(scheme);
  webkit_web_context_register_uri_scheme(context, name.c_str(), serve_scheme_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
#ifdef LUMIVANE_AUTOMATION
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(
        context, "automation-started",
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
  return context;
}

WebKitWebView* GtkApp::make_view(WindowState& state, const WindowConfig& config) {
  WebKitWebContext* context = context_for(config);
  GObjectRef<WebKitWebView> spare;
  if (config.shown_when_painted && !spare_views_.empty()) {
    spare = std::move(spare_views_.back());
    spare_views_.pop_back();
  }
  auto content = spare ? retain(webkit_web_view_get_user_content_manager(spare.get()))
                       : adopt(webkit_user_content_manager_new());
  if (spare) {
    webkit_user_content_manager_remove_all_scripts(content.get());
  } else {
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(),
                                                                           "lumivane", nullptr);
  }
  g_signal_connect(content.get(), "script-message-with-reply-received::lumivane",
                   G_CALLBACK(on_bridge_message), &state);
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
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
  }

  if (spare) {
    state.view = spare.get();
    state.content = content.get();
    // Floating again, as a new view is: the window that takes it owns this reference.
    WebKitWebView* view = spare.release();
    g_object_force_floating(G_OBJECT(view));
    return view;
  }

  auto settings = adopt(webkit_settings_new());
  // Without acceleration the web processes need far less memory (see bench/shell.sh).
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // No page goes back: a card's page blanked for reuse must not live on in the page cache.
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(),
                                                              options_.console_to_stderr);
  // A web process of its own would cost every window tens of MiB and a start of its own.
  WebKitWebView* related = process_sharing_view();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "related-view", related, "user-content-manager",
                                            content.get(), "settings", settings.get(),
                                            "is-controlled-by-automation", automation_, nullptr));
  state.view = view;
  state.content = content.get();  // the view holds it from here on
  if (config.background) {
    const GdkRGBA colour{config.background->r / 255.0, config.background->g / 255.0,
                         config.background->b / 255.0, config.background->a / 255.0};
    webkit_web_view_set_background_color(view, &colour);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  gtk_drag_dest_unset(GTK_WIDGET(view));  // dropped files are refused
  return view;
}

void GtkApp::keep_spare_view(WindowState& state) {
  if (spare_views_.size() >= max_spare_views) return;
  GtkWidget* view = GTK_WIDGET(state.view);
  GtkWidget* parent = gtk_widget_get_parent(view);
  if (parent == nullptr) return;
  g_signal_handlers_disconnect_by_data(view, &state);
  webkit_web_view_load_uri(state.view, "about:blank");  // the card's page goes meanwhile
  auto kept = retain(state.view);
  gtk_container_remove(GTK_CONTAINER(parent), view);
  spare_views_.push_back(std::move(kept));
}

WebKitWebView* GtkApp::process_sharing_view() {
  return build_order_.empty() ? nullptr : build_order_.front()->view;
}

}  // namespace lumivane::shell::gtk
