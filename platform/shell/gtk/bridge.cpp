// The native side of the script bridge: messages from the page, shell operations, replies.
#include <iostream>

#include "config/app_config.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"
#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/gobject_ref.hpp"

namespace lumivane::shell::gtk {
namespace {

// Holds a page's pending reply; released on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  GObjectRef<JSCContext> context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(retain(c)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  PendingReply(PendingReply&&) = delete;
  PendingReply& operator=(PendingReply&&) = delete;

  // text: "o" or "e" followed by JSON. Main thread.
  void send(const std::string& text) {
    const auto value = adopt(jsc_value_new_string(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }
};

std::string failure(std::string_view message) { return "e" + json::string_literal(message); }
std::string success(std::string_view json_text) { return "o" + std::string(json_text); }

std::optional<std::string> string_at(JSCValue* array, guint index) {
  const auto item = adopt(jsc_value_object_get_property_at_index(array, index));
  std::optional<std::string> text;
  if (jsc_value_is_string(item.get())) {
    char* chars = jsc_value_to_string(item.get());
    text = chars;
    g_free(chars);
  }
  return text;
}

std::string string_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void GtkApp::on_script_message(WindowState& state, JSCValue* message,
                               WebKitScriptMessageReply* raw_reply) {
  auto pending = std::make_shared<PendingReply>(raw_reply, jsc_value_get_context(message));
  // Only pages of the application's own scheme reach the bridge.
  const char* uri = webkit_web_view_get_uri(state.view);
  if (!uri || !std::string_view(uri).starts_with("lumivane://app/")) {
    pending->send(failure("bridge refused for this page"));
    return;
  }
  std::optional<std::string> name, args_text;
  if (jsc_value_is_array(message)) {
    name = string_at(message, 0);
    args_text = string_at(message, 1);
  }
  if (!name || !args_text) {
    pending->send(failure("invalid bridge message"));
    return;
  }
  auto args = json::parse_arguments(*args_text);
  if (!args) {
    pending->send(failure(args.error()));
    return;
  }

  if (name->starts_with("shell:")) {
    const std::string operation = name->substr(6);
    if (!config::shell_operation_allowed(operation, state.label)) {
      pending->send(
          failure("shell operation " + operation + " not allowed in window " + state.label));
      return;
    }
    GtkWindow* window = state.window;
    const auto answer_bool = [&](bool value) { pending->send(success(value ? "true" : "false")); };
    if (operation == "app.name") {
      pending->send(success(json::string_literal(config::product_name)));
    } else if (operation == "app.version") {
      pending->send(success(json::string_literal(config::version)));
    } else if (operation == "app.identifier") {
      pending->send(success(json::string_literal(config::identifier)));
    } else if (operation == "window.is_maximized") {
      answer_bool(gtk_window_is_maximized(window));
    } else if (operation == "window.is_visible") {
      answer_bool(gtk_widget_get_visible(GTK_WIDGET(window)));
    } else if (operation == "window.is_focused") {
      answer_bool(gtk_window_is_active(window));
    } else if (operation == "window.scale_factor") {
      pending->send(success(std::to_string(gtk_widget_get_scale_factor(GTK_WIDGET(window)))));
    } else if (operation == "event.listen" || operation == "event.unlisten") {
      pending->send(success("null"));
    } else if (operation == "window.minimize") {
      gtk_window_iconify(window);
      pending->send(success("null"));
    } else if (operation == "window.toggle_maximize") {
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      pending->send(success("null"));
    } else if (operation == "window.hide") {
      gtk_widget_hide(GTK_WIDGET(window));
      pending->send(success("null"));
    } else if (operation == "window.close") {
      // Answer first: closing may destroy the view that waits for the answer.
      pending->send(success("null"));
      gtk_window_close(window);
    } else if (operation == "window.start_dragging") {
      if (state.press_button != 0) {
        gtk_window_begin_move_drag(window, static_cast<gint>(state.press_button), state.press_x,
                                   state.press_y, state.press_time);
      }
      pending->send(success("null"));
    } else if (operation == "dialog.open" || operation == "dialog.save") {
      const nlohmann::json options = args->is_object() && args->contains("options")
                                         ? (*args)["options"]
                                         : nlohmann::json::object();
      run_file_dialog(*this, state, operation == "dialog.save", options,
                      [pending](std::string reply) { pending->send(reply); });
    } else if (operation == "opener.open_url") {
      const std::string url = string_member(*args, "url");
      const bool with_app =
          args->is_object() && args->contains("with") && !(*args)["with"].is_null();
      if (with_app) {
        pending->send(failure("opening with another program is not allowed"));
      } else if (!config::url_in_opener_scope(url)) {
        pending->send(failure("URL not allowed: " + url));
      } else {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
          pending->send(success("null"));
        } else {
          pending->send(failure(error ? error->message : "cannot open the URL"));
          if (error) g_error_free(error);
        }
      }
    } else {
      pending->send(failure("unknown shell operation " + operation));
    }
    return;
  }

  // An application command: the dispatcher answers through the reply, from any thread.
  Call call;
  call.name = *name;
  call.args = std::move(*args);
  call.window = state.label;
  call.app = this;
  call.reply = Reply([this, pending](bool ok, std::string text) {
    std::string reply = ok ? success(text) : failure(text);
    if (is_main_thread()) {
      pending->send(reply);
    } else {
      post([pending, reply = std::move(reply)] { pending->send(reply); });
    }
  });
  bool handled = false;
  try {
    handled = hooks_.invoke && hooks_.invoke(call);
  } catch (const std::exception& error) {
    std::cerr << "lumivane: command " << *name << ": " << error.what() << '\n';
    call.reply.fail("internal error");
  }
  if (!handled) call.reply.fail(not_found_text(*name));
}

}  // namespace lumivane::shell::gtk
