"""A stand-in for a running copy of the program that is ending: it owns the program's identifier on the
session bus and answers every request to present its window with the error a copy that is ending gives.
It prints "owned" once it owns the name, and ends (which frees the name) at the line "end" on its input."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

IDENTIFIER = "dev.quillory.desktop"
INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' direction='in'/></method>"
    "</interface></node>").interfaces[0]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_dbus_error(IDENTIFIER + ".Error.Ending", "Quillory is ending")


def on_input(source, condition):
    if sys.stdin.readline().strip() in ("end", ""):
        loop.quit()
        return GLib.SOURCE_REMOVE
    return GLib.SOURCE_CONTINUE


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/" + IDENTIFIER.replace(".", "/"), INTERFACE, on_call, None, None)
answer = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                       GLib.Variant("(su)", (IDENTIFIER, 4)), GLib.VariantType("(u)"),
                       Gio.DBusCallFlags.NONE, -1, None)
if answer.unpack()[0] != 1:
    sys.exit("the name is owned already")
print("owned", flush=True)
loop = GLib.MainLoop()
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
loop.run()
