/*
 * Brings a GTK window forward by activation tokens where a WaylandActivation could be made, by a
 * notice on other Wayland displays, and by a plain present elsewhere.
 */
#include "platform/gtk/window_activation.h"

#include <gdk/gdkwayland.h>

namespace quillory::platform::gtk {

namespace {

// Null until the widget is realized, which keep_token() and activate() accept. Asking for a
// Wayland surface is valid because both callers test m_wayland first.
wl_surface* surface_of(GtkWindow* window) {
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    return shown == nullptr ? nullptr : gdk_wayland_window_get_wl_surface(shown);
}

} // namespace

WindowActivation::WindowActivation(GtkWindow* window)
    : m_window(window), m_wayland_display(GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))),
      m_wayland(WaylandActivation::create(gtk_widget_get_display(GTK_WIDGET(window)))), m_notice(window) {}

WindowActivation::~WindowActivation() = default;

void WindowActivation::remember_user_action() {
    if (m_wayland)
        m_wayland->keep_token(surface_of(m_window));
}

void WindowActivation::bring_forward(const ActivationToken& token) {
    gtk_window_deiconify(m_window);
    if (m_wayland) {
        m_wayland->activate(surface_of(m_window), token.wayland);
    } else if (m_wayland_display) {
        // m_wayland is null on X11 as well, so m_wayland_display is what tells this case apart.
        m_notice.show();
    } else {
        // The startup id carries the time of the user's action, by which the window manager judges.
        if (token.x11)
            gtk_window_set_startup_id(m_window, token.x11->c_str());
        gtk_window_present(m_window);
    }
}

} // namespace quillory::platform::gtk
