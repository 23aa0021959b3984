#pragma once

// A cut connection to the X server (the server gone, or the window's client killed from outside, as
// `xdotool windowkill` does) ends the program inside GDK, with code 1 and no exit handler: engines and
// the tool kit download would run on unasked. Once this is called, the main thread's loss of its
// connection runs the exit handler instead and ends the program with code 0, as a close does.

#include <functional>

namespace quillory::platform::gtk {

// Main thread, while the loop runs. Nothing on a display other than X11.
void end_through_exit_handler_on_lost_display(std::function<void()> exit_handler);

} // namespace quillory::platform::gtk
