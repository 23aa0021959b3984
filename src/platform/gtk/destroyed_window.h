#pragma once

// A window destroyed from outside (as `xdotool windowclose` does) is gone at the X server before GTK
// hears of it, and a draw already on its way then fails with BadDrawable or BadWindow, which GDK's
// handler ends the program for with code 1 and no exit handler. Once this is called, those two errors
// on this window are let pass, so the close goes on as GTK tells it; every other error is GDK's.

#include <gdk/gdk.h>

namespace quillory::platform::gtk {

// Main thread, once the window is realized. Nothing on a display other than X11.
void let_window_be_destroyed_from_outside(GdkWindow* window);

} // namespace quillory::platform::gtk
