"""A stand-in for the user's browser (or another program) on the screen: one window of the size given
(WIDTH HEIGHT) that prints "shown" once it is on the screen, then "focused" or "unfocused" whenever that
changes, so a test can see where the user is. A line "token" on its input makes it print "token " and the
activation token that a launcher in it would hand a program it starts."""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402


def tell(text):
    print(text, flush=True)


window = Gtk.Window(title="Browser")
window.set_default_size(int(sys.argv[1]), int(sys.argv[2]))
window.connect("notify::is-active", lambda w, _: tell("focused" if w.is_active() else "unfocused"))
window.connect("map-event", lambda *_: tell("shown"))
window.connect("destroy", Gtk.main_quit)


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        return GLib.SOURCE_REMOVE
    if line.strip() == "token":
        program = Gio.AppInfo.create_from_commandline("quillory", "Quillory",
                                                      Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
        context = Gdk.Display.get_default().get_app_launch_context()
        tell("token " + (context.get_startup_notify_id(program, []) or ""))
    return GLib.SOURCE_CONTINUE


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
window.show_all()
Gtk.main()
sys.exit(0)
