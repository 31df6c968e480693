// The yardstick of the shell's benchmarks: the least a WebKitGTK window needs to show the same
// page (the same scheme and assets, a message handler that echoes) and nothing more.
// "--no-acceleration" gives it the program's rendering settings (compositing off).
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/shell/gtk/assets.hpp"

namespace {

// Answers each request for the custom scheme from the bundled assets, choosing the asset by the
// URI's path. An unknown path finishes the request with a not-found error and no response.
void serve(WebKitURISchemeRequest* request, gpointer) {
  auto served = lumivane::shell::gtk::serve_asset(webkit_uri_scheme_request_get_path(request));
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // g_bytes_new copies the body, so the asset need not outlive this call. The three references
  // taken here are dropped only after the request has been finished with the response.
  GBytes* bytes = g_bytes_new(served->body.data(), served->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // Copied into a std::string to get the null-terminated text the setter takes.
  const std::string type(served->content_type);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->body.size()));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Reads the element at index of a JS array as its string form. The C string and the item's
// reference are freed before returning.
std::string text_at(JSCValue* array, guint index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  char* chars = jsc_value_to_string(item);
  std::string text = chars;
  g_free(chars);
  g_object_unref(item);
  return text;
}

// Each message is an array of [name, args]. echo answers with the args after an o, for example
// args abc gives oabc. Any other name is printed on stdout as one line, with ready printed as
// page-ready, and answered with onull. Returning TRUE marks the message as handled.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  const std::string name = text_at(message, 0), args = text_at(message, 1);
  std::string answer = "onull";
  if (name == "echo") {
    answer = "o" + args;
  } else {
    std::printf("%s %s\n", name == "ready" ? "page-ready" : name.c_str(), args.c_str());
    // Flushed so each line reaches a reader through a pipe right away, since stdout to a pipe is
    // fully buffered.
    std::fflush(stdout);
  }
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* page = "bench.html";
  bool accelerated = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--no-acceleration") {
      accelerated = false;
    } else {
      page = argv[i];
    }
  }
  // An ephemeral context keeps no website data on disk between runs.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "lumivane", serve, nullptr, nullptr);
  // Marking the scheme secure lets pages served from it count as secure contexts.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "lumivane");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The handler name must match the detail of the signal connected below.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "lumivane",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::lumivane", G_CALLBACK(on_message),
                   nullptr);
  WebKitSettings* settings = webkit_settings_new();
  // Without the flag, WebKit's default acceleration policy is kept.
  if (!accelerated) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              content, "settings", settings, nullptr));
  g_object_unref(settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1240, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, and with it the program.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string("lumivane://app/") + page).c_str());
  gtk_widget_show_all(window);
  gtk_main();
}
