// Native open and save dialogs for the bridge.
#include "foundation/json/writer.hpp"
#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/gobject_ref.hpp"

namespace lumivane::shell::gtk {
namespace {

// One dialog's pending state, heap-owned from run_file_dialog until on_response takes it back,
// because the choice arrives after run_file_dialog has returned.
struct DialogRun {
  GObjectRef<GtkFileChooserNative> dialog;  // released once the choice is read
  std::function<void(std::string)> answer;
  // When set, the chosen paths are answered as a JSON array; otherwise they are answered as one
  // string.
  bool multiple = false;
};

// Adds one GTK filter for each object in filters. Input that is not an array adds nothing, and
// entries that are not objects and extensions that are not strings are skipped. Example:
// {"name":"Images","extensions":["png","*"]} gives a filter named Images with the patterns "*.png"
// and "*".
void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  if (!filters.is_array()) return;
  for (const nlohmann::json& entry : filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    const auto name = entry.find("name");
    if (name != entry.end() && name->is_string()) {
      gtk_file_filter_set_name(filter, name->get<std::string>().c_str());
    }
    const auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array()) {
      for (const nlohmann::json& extension : *extensions) {
        if (!extension.is_string()) continue;
        const std::string pattern = "*." + extension.get<std::string>();
        // An extension of "*" stays a bare "*" rather than "*.*", so it also matches names without
        // a dot.
        gtk_file_filter_add_pattern(filter, extension == "*" ? "*" : pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the DialogRun that was released into the signal data, so it is freed however this
  // handler returns.
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  std::string text;
  // Any response other than accept, such as cancel or closing the dialog, answers "null".
  if (response != GTK_RESPONSE_ACCEPT) {
    text = "null";
  } else {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json::Writer writer(text);
    if (run->multiple) writer.begin_array();
    for (GSList* item = files; item; item = item->next) {
      writer.string(static_cast<const char*>(item->data));
      if (!run->multiple) break;
    }
    if (run->multiple) writer.end_array();
    // With single selection and no file, text would still be empty, so it becomes "null"; with
    // multiple selection an empty choice stays an empty array.
    if (!files && !run->multiple) text = "null";
    g_slist_free_full(files, g_free);
  }
  run->dialog.reset();
  // An exception from the answer callback is swallowed so it does not unwind through GTK's signal
  // emission.
  try {
    // Every reply is "o" followed by the JSON text or "null".
    run->answer("o" + text);
  } catch (...) {
  }
}

}  // namespace

// Shows a modal native dialog for state's window and returns at once; answer runs later, from
// on_response.
void run_file_dialog(GtkApp&, WindowState& state, bool save, const nlohmann::json& options,
                     std::function<void(std::string reply)> answer) {
  const auto flag = [&](const char* key) {
    return options.is_object() && options.contains(key) && options[key].is_boolean() &&
           options[key].get<bool>();
  };
  // directory and multiple apply only to open dialogs, and flag is true only when the key holds
  // the boolean true.
  const bool directory = !save && flag("directory");
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  auto run = std::make_unique<DialogRun>();
  run->dialog =
      adopt(gtk_file_chooser_native_new(save ? "Enregistrer" : "Ouvrir", state.window, action,
                                        save ? "Enregistrer" : "Ouvrir", "Annuler"));
  GtkFileChooserNative* dialog = run->dialog.get();
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  run->answer = std::move(answer);
  run->multiple = !save && flag("multiple");
  gtk_file_chooser_set_select_multiple(chooser, run->multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (options.is_object() && options.contains("defaultPath") &&
      options["defaultPath"].is_string()) {
    const std::string path = options["defaultPath"].get<std::string>();
    // A save dialog splits defaultPath: "/tmp/notes.txt" starts in /tmp with the name notes.txt,
    // while a relative path sets only the name.
    if (save) {
      gchar* folder = g_path_get_dirname(path.c_str());
      gchar* base = g_path_get_basename(path.c_str());
      if (g_path_is_absolute(path.c_str())) gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(folder);
      g_free(base);
    } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  }
  if (options.is_object() && options.contains("filters")) add_filters(chooser, options["filters"]);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Ownership of the run passes to the signal data here, and on_response deletes it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace lumivane::shell::gtk
