/*
 * Mirrors the desktop colour-scheme setting into GTK's prefer-dark flag through the settings
 * portal on the session bus. Connecting is asynchronous. Once the bus arrives, a signal
 * subscription watches later changes and a one-off Read fetches the current value. Both paths end
 * in apply, which unwraps the value and sets the flag.
 */
#include "shell/dark_preference.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace pv::shell {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
void apply(GVariant* value) {
  // Portal values may be nested in several variant layers. Each layer is unwrapped and its
  // reference released, so value ends up holding one owned reference or null.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (!value) return;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    // Only 1 counts as dark, so 0 and 2 both clear the flag. A value of any other type leaves the
    // flag unchanged.
    const gboolean dark = g_variant_get_uint32(value) == 1;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  g_variant_unref(value);
}

void on_read(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;  // no portal: keep the theme as it is
  GVariant* value = nullptr;
  // The (v) format yields an owned reference, which apply releases.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  apply(value);
}

void on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
    apply(value);
  } else if (value) {
    g_variant_unref(value);
  }
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;
  g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_changed, nullptr, nullptr);
  // NO_AUTO_START keeps the call from launching a portal that isn't running. After 2000 ms the
  // call fails and on_read keeps the current theme.
  g_dbus_connection_call(bus, kPortal, kPath, kSettings, "Read",
                         g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, on_read, nullptr);
  // The connection stays for the life of the program (the subscription uses it).
}

}  // namespace

void follow_desktop_dark_preference() {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
}

}  // namespace pv::shell
