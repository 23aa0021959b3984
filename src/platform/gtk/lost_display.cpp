#include "platform/gtk/lost_display.h"

#include "base/end_program.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <thread>

namespace quillory::platform::gtk {

namespace {

// Xlib's handler takes no data of its own; there is one display and one loop.
std::function<void()> lost_display_exit_handler;
std::thread::id loop_thread;
XIOErrorHandler gdk_handler = nullptr;

// Xlib ends the process if this returns, so it never does.
int end_program_on_lost_display(Display* display) {
    // The exit handler belongs to the loop's thread; a connection of another thread keeps GDK's way.
    if (std::this_thread::get_id() != loop_thread)
        return gdk_handler(display);
    lost_display_exit_handler();
    base::end_program(0);
}

} // namespace

void end_through_exit_handler_on_lost_display(std::function<void()> exit_handler) {
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return;
    lost_display_exit_handler = std::move(exit_handler);
    loop_thread = std::this_thread::get_id();
    gdk_handler = XSetIOErrorHandler(end_program_on_lost_display);
}

} // namespace quillory::platform::gtk
