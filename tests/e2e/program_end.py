"""How a run of the program ends: the ways its window can go, and the warnings and criticals that
GLib, GDK, GTK and WebKit print on standard error when something is wrong."""

import re

from conftest import xdotool

WAYS = ["window manager", "destroyed from outside"]

MESSAGE = re.compile(r"(?:\b[\w-]+-)?(?:WARNING|CRITICAL) \*\*")
HARMLESS = [
    # GDK prints this by itself, before the program hears of it, when the native window is destroyed
    # from outside.
    re.compile(r"Gdk-WARNING \*\*: [\d:.]+: GdkWindow 0x[0-9a-f]+ unexpectedly destroyed$"),
    # The web view's page process looks for the session's accessibility bus by itself and says so
    # when it cannot reach it; it is that process's own message, not the program's.
    re.compile(r"^\*\* \(WebKitWebProcess:\d+\): WARNING \*\*: [\d:.]+: Can't connect to a11y bus: "),
]


def end_window(program, window, way):
    """Makes the window go and answers the exit code: through the window manager as a user would, or
    with the native window destroyed from outside, without asking the window manager (as a crashed
    session or `xdotool windowclose` does)."""
    if way == "window manager":
        return program.close()
    xdotool("windowactivate", "--sync", window)
    xdotool("windowclose", window)
    return program.process.wait(15)


def complaints(output):
    """The lines of the program's output that hold such a message."""
    text = output.decode(errors="replace") if isinstance(output, bytes) else output
    return [line for line in text.splitlines()
            if MESSAGE.search(line) and not any(harmless.search(line) for harmless in HARMLESS)]
