// Window chrome: the window's colour until the page draws, and its frame: the system's, none,
// or a hidden title bar with the three macOS buttons over the page.
#include <cstdio>

#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/gobject_ref.hpp"

namespace lumivane::shell::gtk {
namespace {

// The macOS window buttons, drawn over the page's empty corner at the top left.
GtkWidget* window_buttons(GtkWindow* window) {
  static bool styled = false;
  if (!styled) {
    styled = true;
    const auto css = adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(),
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
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(css.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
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

void dress_window(GtkWindow* window, WebKitWebView* view, const WindowConfig& config) {
  if (config.background) {
    // The window's own colour shows until the page has drawn.
    const auto css = adopt(gtk_css_provider_new());
    char rule[96];
    std::snprintf(rule, sizeof rule, "window { background-color: rgba(%d,%d,%d,%.3f); }",
                  config.background->r, config.background->g, config.background->b,
                  config.background->a / 255.0);
    gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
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
}

}  // namespace lumivane::shell::gtk
