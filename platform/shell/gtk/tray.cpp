// The menu-bar icon on X11: a GtkStatusIcon in the XEmbed tray, with its native menu.
#include <iostream>

#include "platform/shell/gtk/app_impl.hpp"
#include "platform/shell/gtk/gobject_ref.hpp"

// GtkStatusIcon and gtk_menu_popup are deprecated in GTK 3, so their warnings are silenced until
// the matching end marker after the namespace.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace lumivane::shell::gtk {

// Every signal handler of one icon gets this state through its user-data pointer: the press and
// release handlers and each menu item's activate handler all point at the same TrayState.
struct TrayState {
  GtkApp* app = nullptr;
  TrayConfig config;
  GObjectRef<GtkStatusIcon> icon;
  // Empty when the config has no menu entries; popup_menu then does nothing.
  GObjectRef<GtkWidget> menu;
};

namespace {

// Secondary maps to right and middle to middle; any other button number, primary included, is
// reported as left. A handler's exception is caught and logged here so it never unwinds through
// GTK's C signal emission.
void deliver_icon_event(TrayState& tray, TrayIconEvent::Kind kind, guint button,
                        TrayIconEvent::State state) {
  if (!tray.config.on_icon) return;
  TrayIconEvent event;
  event.kind = kind;
  event.button = button == GDK_BUTTON_SECONDARY ? TrayIconEvent::Button::right
                 : button == GDK_BUTTON_MIDDLE  ? TrayIconEvent::Button::middle
                                                : TrayIconEvent::Button::left;
  event.state = state;
  event.id = tray.config.id;
  try {
    tray.config.on_icon(*tray.app, event);
  } catch (const std::exception& error) {
    std::cerr << "lumivane: tray icon handler: " << error.what() << '\n';
  }
}

// The menu is placed by gtk_status_icon_position_menu with the icon as its data, and it is tied to
// the button and timestamp of the press that opened it.
void popup_menu(TrayState& tray, guint button, guint32 time) {
  if (!tray.menu) return;
  gtk_menu_popup(GTK_MENU(tray.menu.get()), nullptr, nullptr, gtk_status_icon_position_menu,
                 tray.icon.get(), button, time);
}

// GDK reports a double click as two plain presses and then a GDK_2BUTTON_PRESS, so the handler
// sees click, click, double_click, all as down. A triple press is swallowed. The menu opens only
// on plain presses, never on the 2BUTTON event.
gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto& tray = *static_cast<TrayState*>(data);
  const auto kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::double_click
                                                     : TrayIconEvent::Kind::click;
  if (event->type == GDK_3BUTTON_PRESS) return TRUE;
  deliver_icon_event(tray, kind, event->button, TrayIconEvent::State::down);
  if (event->type == GDK_BUTTON_PRESS &&
      (event->button == GDK_BUTTON_SECONDARY ||
       (event->button == GDK_BUTTON_PRIMARY && tray.config.menu_on_left_click))) {
    popup_menu(tray, event->button, event->time);
  }
  return TRUE;  // no default popup-menu/activate handling: ours is above
}

// Every release is reported as a click going up, including the one that ends a double click.
gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  deliver_icon_event(*static_cast<TrayState*>(data), TrayIconEvent::Kind::click, event->button,
                     TrayIconEvent::State::up);
  return TRUE;
}

// Submenus are built by recursion and share the same TrayState pointer. Only plain items get an id
// and an activate handler. Each entry's enabled flag is applied to every kind, separators
// included.
GtkWidget* build_menu(TrayState& tray, const std::vector<MenuEntry>& entries) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = nullptr;
    switch (entry.kind) {
      case MenuEntry::Kind::separator:
        item = gtk_separator_menu_item_new();
        break;
      case MenuEntry::Kind::submenu:
        item = gtk_menu_item_new_with_label(entry.label.c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(tray, entry.children));
        break;
      case MenuEntry::Kind::item:
        item = gtk_menu_item_new_with_label(entry.label.c_str());
        // The id is copied onto the item and freed with g_free when the item is finalised, so the
        // handler does not depend on the config's strings.
        g_object_set_data_full(G_OBJECT(item), "lmvn-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer data) {
                           auto& state = *static_cast<TrayState*>(data);
                           const char* id = static_cast<const char*>(
                               g_object_get_data(G_OBJECT(self), "lmvn-id"));
                           // A missing callback or an item without an id is ignored. Exceptions
                           // are logged, as for icon events.
                           if (!state.config.on_menu || !id) return;
                           try {
                             state.config.on_menu(*state.app, id);
                           } catch (const std::exception& error) {
                             std::cerr << "lumivane: tray menu handler: " << error.what() << '\n';
                           }
                         }),
                         &tray);
        break;
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // show_all makes every item visible, so the popup does not come up empty.
  gtk_widget_show_all(menu);
  return menu;
}

}  // namespace

// The image is rejected, with false returned, when either side is 0 or above 4096, or when the
// buffer length differs from width*height*4. For example, 32x32 needs exactly 4096 bytes. The
// product is formed in 64 bits so it cannot wrap.
bool set_tray_image_now(TrayState& tray, const RgbaImage& image) {
  // The buffer's length is checked before it is painted from.
  const std::uint64_t expected = std::uint64_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096 ||
      expected != image.pixels.size()) {
    return false;
  }
  // g_bytes_new copies the pixels and the pixbuf takes its own reference, so dropping ours right
  // after is fine. The rows are non-premultiplied 8-bit RGBA with a stride of width*4; at 4096
  // wide that is 16384, which fits the int casts.
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  const auto pixbuf = adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  g_bytes_unref(bytes);
  gtk_status_icon_set_from_pixbuf(tray.icon.get(), pixbuf.get());
  return true;
}

void set_tray_tooltip_now(TrayState& tray, std::string_view tooltip) {
  // The text is copied because a string_view need not end in a NUL.
  gtk_status_icon_set_tooltip_text(tray.icon.get(), std::string(tooltip).c_str());
}

// An invalid image deletes the state and returns an error. Without an image the themed executable
// icon is used. Both signals are connected only after the menu exists.
std::expected<TrayState*, std::string> make_tray(GtkApp& app, TrayConfig config) {
  auto* tray = new TrayState{&app, std::move(config), {}, {}};  // lives with the icon
  tray->icon = adopt(gtk_status_icon_new());
  GtkStatusIcon* icon = tray->icon.get();
  gtk_status_icon_set_name(icon, "lumivane");
  gtk_status_icon_set_title(icon, "Lumivane");
  if (tray->config.icon && !set_tray_image_now(*tray, *tray->config.icon)) {
    delete tray;
    return std::unexpected("invalid icon image");
  }
  if (!tray->config.icon) gtk_status_icon_set_from_icon_name(icon, "application-x-executable");
  set_tray_tooltip_now(*tray, tray->config.tooltip);
  if (!tray->config.menu.empty()) {
    tray->menu = retain(build_menu(*tray, tray->config.menu));
  }
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_press), tray);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_release), tray);
  gtk_status_icon_set_visible(icon, TRUE);
  return tray;
}

std::expected<void, std::string> GtkApp::build_tray(TrayConfig config) {
  auto result = run_on_main([this, &config]() -> std::expected<void, std::string> {
    // A second icon with an existing id is refused.
    if (trays_.contains(config.id)) return std::unexpected("a tray icon " + config.id + " exists");
    // The id is copied because config is moved into make_tray on the next line.
    const std::string id = config.id;
    auto tray = make_tray(*this, std::move(config));
    if (!tray) return std::unexpected(tray.error());
    trays_.emplace(id, *tray);
    return {};
  });
  // An empty result from run_on_main is reported as the event loop being gone.
  if (!result) return std::unexpected("the event loop is gone");
  return *result;
}

bool GtkApp::has_tray(std::string_view id) {
  // False both for an unknown id and when the event loop is gone.
  return run_on_main([this, id = std::string(id)] { return trays_.contains(id); }).value_or(false);
}

// On the main thread the result says whether the id exists. From other threads it is only whether
// the work was posted, so an unknown id is never reported.
bool GtkApp::set_tray_tooltip(std::string_view id, std::string_view tooltip) {
  auto work = [this, id = std::string(id), tooltip = std::string(tooltip)] {
    const auto it = trays_.find(id);
    if (it == trays_.end()) return false;
    set_tray_tooltip_now(*it->second, tooltip);
    return true;
  };
  if (is_main_thread()) return work();
  return post([work] { work(); });
}

// As with the tooltip, off the main thread an unknown id or an invalid image is dropped without a
// report. The image is captured by value because the caller's reference may be gone before the
// posted work runs.
bool GtkApp::set_tray_image(std::string_view id, const RgbaImage& image) {
  auto work = [this, id = std::string(id), image] {
    const auto it = trays_.find(id);
    return it != trays_.end() && set_tray_image_now(*it->second, image);
  };
  if (is_main_thread()) return work();
  return post([work] { work(); });
}

}  // namespace lumivane::shell::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
