#include "x11_window.h"

#include <gdk/gdkx.h>

unsigned long x11_window_id(GtkWidget* widget) {
    GdkWindow* shown = gtk_widget_get_window(widget);
    return shown != nullptr && GDK_IS_X11_WINDOW(shown) ? gdk_x11_window_get_xid(shown) : 0;
}
