#include "platform/gtk/destroyed_window.h"

#include <gdk/gdkx.h>

#include <atomic>

namespace quillory::platform::gtk {

namespace {

// Xlib's handler takes no data of its own. Other threads' connections share it, hence the atomics.
std::atomic<Display*> window_display = nullptr;
std::atomic<XID> window_id = None;
XErrorHandler gdk_handler = nullptr;

int pass_errors_of_destroyed_window(Display* display, XErrorEvent* error) {
    bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && display == window_display.load() && error->resourceid == window_id.load())
        return 0;
    return gdk_handler(display, error);
}

} // namespace

void let_window_be_destroyed_from_outside(GdkWindow* window) {
    if (!GDK_IS_X11_WINDOW(window))
        return;
    window_display = GDK_WINDOW_XDISPLAY(window);
    window_id = GDK_WINDOW_XID(window);
    if (gdk_handler == nullptr)
        gdk_handler = XSetErrorHandler(pass_errors_of_destroyed_window);
}

} // namespace quillory::platform::gtk
