"""How a run of the program ends: the ways its window can go, and the warnings and criticals that
GLib, GDK, GTK and WebKit print when something is wrong (conftest lists the harmless ones)."""

from conftest import glib_warnings, xdotool

WAYS = ["window manager", "destroyed from outside"]


def end_window(program, window, way):
    """Makes the window go and answers the exit code: through the window manager as a user would, or
    with the native window destroyed from outside, without asking the window manager (as a crashed
    session or `xdotool windowclose` does)."""
    if way == "window manager":
        return program.close()
    xdotool("windowactivate", "--sync", window)
    xdotool("windowclose", window)
    return program.process.wait(60)


def complaints(output):
    """The lines of the program's output that hold such a message."""
    return glib_warnings(output.decode(errors="replace") if isinstance(output, bytes) else output)
