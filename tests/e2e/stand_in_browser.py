"""A stand-in for the user's browser on a Wayland screen: one window of the size given (WIDTH HEIGHT)
that prints "shown" once it is on the screen, then "focused" or "unfocused" whenever that changes, so
a test can see where the user is."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def tell(text):
    print(text, flush=True)


window = Gtk.Window(title="Browser")
window.set_default_size(int(sys.argv[1]), int(sys.argv[2]))
window.connect("notify::is-active", lambda w, _: tell("focused" if w.is_active() else "unfocused"))
window.connect("map-event", lambda *_: tell("shown"))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
sys.exit(0)
