/*
 * Finds the X window behind a GTK widget and sends requests against such a window, from GDK's
 * connection or from another one. The helpers wait for the server before they return, so an X
 * error has arrived by then.
 */
#include "x11_window.h"

#include <gdk/gdkx.h>

unsigned long x11_window_id(GtkWidget* widget) {
    GdkWindow* shown = gtk_widget_get_window(widget);
    // An unrealized widget has no GdkWindow, and under another backend such as Wayland it has no X
    // id.
    return shown != nullptr && GDK_IS_X11_WINDOW(shown) ? gdk_x11_window_get_xid(shown) : 0;
}

namespace {

Display* gdk_connection() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

} // namespace

void destroy_from_outside(unsigned long window) {
    // Until GDK's requests reach the server, the window does not exist there.
    XSync(gdk_connection(), False);
    Display* other = XOpenDisplay(nullptr);
    XDestroyWindow(other, window);
    // Waits for the server to have done it.
    XCloseDisplay(other);
}

void copy_area_onto(unsigned long window) {
    Display* display = gdk_connection();
    Pixmap source = XCreatePixmap(display, DefaultRootWindow(display), 8, 8, DefaultDepth(display, 0));
    GC gc = XCreateGC(display, source, 0, nullptr);
    XCopyArea(display, source, window, gc, 0, 0, 8, 8, 0, 0);
    // Xlib buffers requests; this sends the copy and takes in its error before the clean-up.
    XSync(display, False);
    XFreeGC(display, gc);
    XFreePixmap(display, source);
}

void map_window(unsigned long window) {
    XMapWindow(gdk_connection(), window);
    XSync(gdk_connection(), False);
}

void map_window_from_another_gdk_display(unsigned long window) {
    GdkDisplay* other = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
    XMapWindow(GDK_DISPLAY_XDISPLAY(other), window);
    XSync(GDK_DISPLAY_XDISPLAY(other), False);
}
