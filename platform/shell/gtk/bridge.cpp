// The native side of the script bridge: messages from the page, shell operations, replies.
#include "platform/shell/gtk/bridge.hpp"

#include <iostream>

#include "config/app_config.hpp"
#include "foundation/json/parse.hpp"
#include "foundation/json/writer.hpp"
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

// The element's text exactly: taken through its JSON form, which escapes a NUL and a lone
// surrogate instead of cutting or replacing them. None unless it is a string holding neither.
std::optional<std::string> string_at(JSCValue* array, guint index) {
  const auto item = adopt(jsc_value_object_get_property_at_index(array, index));
  if (!jsc_value_is_string(item.get())) return std::nullopt;
  char* chars = jsc_value_to_json(item.get(), 0);
  if (chars == nullptr) return std::nullopt;
  auto parsed = json::parse_arguments(chars);
  g_free(chars);
  if (!parsed || !parsed->is_string()) return std::nullopt;
  std::string text = parsed->get<std::string>();
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return text;
}

bool has_two_elements(JSCValue* array) {
  const auto length = adopt(jsc_value_object_get_property(array, "length"));
  return jsc_value_is_number(length.get()) && jsc_value_to_double(length.get()) == 2;
}

std::string string_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A shell operation as its handler sees it: the calling window, the arguments, the reply.
struct OperationCall {
  GtkApp* app;
  WindowState* state;
  const nlohmann::json* args;
  std::shared_ptr<PendingReply> pending;

  GtkWindow* window() const { return state->window; }
  void answer(std::string_view json_text) const { pending->send(success(json_text)); }
  void answer_bool(bool value) const { answer(value ? "true" : "false"); }
  void fail(std::string_view message) const { pending->send(failure(message)); }
};

struct ShellOperation {
  std::string_view name;
  config::Grant grant;  // held by the calling window's label, or the call is refused
  void (*run)(const OperationCall& call);
};

void file_dialog(const OperationCall& call, bool save) {
  const nlohmann::json& args = *call.args;
  const nlohmann::json options =
      args.is_object() && args.contains("options") ? args["options"] : nlohmann::json::object();
  run_file_dialog(*call.app, *call.state, save, options,
                  [pending = call.pending](std::string reply) { pending->send(reply); });
}

void open_url(const OperationCall& call) {
  const nlohmann::json& args = *call.args;
  const std::string url = string_member(args, "url");
  const bool with_app = args.is_object() && args.contains("with") && !args["with"].is_null();
  if (with_app) {
    call.fail("opening with another program is not allowed");
  } else if (!config::url_in_opener_scope(url)) {
    call.fail("URL not allowed: " + url);
  } else {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      call.answer("null");
    } else {
      call.fail(error ? error->message : "cannot open the URL");
      if (error) g_error_free(error);
    }
  }
}

using config::Grant;

// Every shell operation a page may ask for; any other name is refused like an ungranted one.
constexpr ShellOperation operations[] = {
    {"app.name", Grant::common,
     [](const OperationCall& call) { call.answer(json::string_literal(config::product_name)); }},
    {"app.version", Grant::common,
     [](const OperationCall& call) { call.answer(json::string_literal(config::version)); }},
    {"app.identifier", Grant::common,
     [](const OperationCall& call) { call.answer(json::string_literal(config::identifier)); }},
    {"window.is_maximized", Grant::common,
     [](const OperationCall& call) {
       call.answer_bool(gtk_window_is_maximized(call.window()) != 0);
     }},
    {"window.is_visible", Grant::common,
     [](const OperationCall& call) {
       call.answer_bool(gtk_widget_get_visible(GTK_WIDGET(call.window())) != 0);
     }},
    {"window.is_focused", Grant::common,
     [](const OperationCall& call) { call.answer_bool(gtk_window_is_active(call.window()) != 0); }},
    {"window.scale_factor", Grant::common,
     [](const OperationCall& call) {
       call.answer(std::to_string(gtk_widget_get_scale_factor(GTK_WIDGET(call.window()))));
     }},
    // Listeners live in the page; the grant decides which views receive events.
    {"event.listen", Grant::common, [](const OperationCall& call) { call.answer("null"); }},
    {"event.unlisten", Grant::common, [](const OperationCall& call) { call.answer("null"); }},
    {"window.minimize", Grant::main,
     [](const OperationCall& call) {
       gtk_window_iconify(call.window());
       call.answer("null");
     }},
    {"window.toggle_maximize", Grant::main,
     [](const OperationCall& call) {
       if (gtk_window_is_maximized(call.window())) {
         gtk_window_unmaximize(call.window());
       } else {
         gtk_window_maximize(call.window());
       }
       call.answer("null");
     }},
    {"window.hide", Grant::main,
     [](const OperationCall& call) {
       gtk_widget_hide(GTK_WIDGET(call.window()));
       call.answer("null");
     }},
    {"window.close", Grant::main,
     [](const OperationCall& call) {
       // Answer first: closing may destroy the view that waits for the answer.
       call.answer("null");
       gtk_window_close(call.window());
     }},
    {"window.start_dragging", Grant::main,
     [](const OperationCall& call) {
       const WindowState& state = *call.state;
       if (state.press_button != 0) {
         gtk_window_begin_move_drag(state.window, static_cast<gint>(state.press_button),
                                    state.press_x, state.press_y, state.press_time);
       }
       call.answer("null");
     }},
    {"window.painted", Grant::any,
     [](const OperationCall& call) {
       call.app->reveal_painted(*call.state);
       call.answer("null");
     }},
    // The page changed under a resting pointer: the view's tooltip belongs to what was there.
    // The view turns tooltips back on itself when the pointer meets a new one.
    {"window.drop_tooltip", Grant::common,
     [](const OperationCall& call) {
       auto* view = GTK_WIDGET(call.state->view);
       gtk_widget_set_has_tooltip(view, FALSE);
       gtk_widget_trigger_tooltip_query(view);
       call.answer("null");
     }},
    {"dialog.open", Grant::main, [](const OperationCall& call) { file_dialog(call, false); }},
    {"dialog.save", Grant::main, [](const OperationCall& call) { file_dialog(call, true); }},
    {"opener.open_url", Grant::main, open_url},
};

const ShellOperation* find_operation(std::string_view name) {
  for (const ShellOperation& operation : operations) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

}  // namespace

bool operation_allowed(std::string_view operation, std::string_view label) {
  const ShellOperation* found = find_operation(operation);
  return found != nullptr && config::window_has_grant(found->grant, label);
}

void GtkApp::on_script_message(WindowState& state, JSCValue* message,
                               WebKitScriptMessageReply* raw_reply) {
  auto pending = std::make_shared<PendingReply>(raw_reply, jsc_value_get_context(message));
  // Only pages of the application's own scheme reach the bridge.
  const char* uri = webkit_web_view_get_uri(state.view);
  if (!uri || !std::string_view(uri).starts_with(origin)) {
    pending->send(failure("bridge refused for this page"));
    return;
  }
  std::optional<std::string> name, args_text;
  if (jsc_value_is_array(message) && has_two_elements(message)) {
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
    const ShellOperation* found = find_operation(operation);
    if (found == nullptr || !config::window_has_grant(found->grant, state.label)) {
      pending->send(
          failure("shell operation " + operation + " not allowed in window " + state.label));
      return;
    }
    found->run(OperationCall{this, &state, &*args, pending});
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
