"""A stand-in for a running copy of the program that is ending: it owns the program's identifier on the
session bus and answers every request to present its window with the error a copy that is ending gives.
It prints "owned" once it owns the name, and ends (which frees the name) at the line "end" on its input.

With --pass-on, a second copy waits in the queue behind it, and the first lets go of the name as it is
asked, before it answers: the start that asked finds the name changed hands before it could queue for
it. The second copy answers as a running copy does, and prints "presented" with what it was given."""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

IDENTIFIER = "dev.quillory.desktop"
PATH = "/" + IDENTIFIER.replace(".", "/")
INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' direction='in'/></method>"
    "</interface></node>").interfaces[0]
PASS_ON = "--pass-on" in sys.argv[1:]


def request_name(bus, flags):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                         GLib.Variant("(su)", (IDENTIFIER, flags)), GLib.VariantType("(u)"),
                         Gio.DBusCallFlags.NONE, -1, None).unpack()[0]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if PASS_ON:
        # The bus hands the name to the next in its queue before this call returns.
        connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "ReleaseName", GLib.Variant("(s)", (IDENTIFIER,)), GLib.VariantType("(u)"),
                             Gio.DBusCallFlags.NONE, -1, None)
    invocation.return_dbus_error(IDENTIFIER + ".Error.Ending", "Quillory is ending")


def on_successor_call(connection, sender, path, interface, method, parameters, invocation):
    print("presented " + json.dumps(parameters.unpack()[0]), flush=True)
    invocation.return_value(None)


def on_input(source, condition):
    if sys.stdin.readline().strip() in ("end", ""):
        loop.quit()
        return GLib.SOURCE_REMOVE
    return GLib.SOURCE_CONTINUE


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object(PATH, INTERFACE, on_call, None, None)
if request_name(bus, 4) != 1:
    sys.exit("the name is owned already")
if PASS_ON:
    successor = Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    successor.register_object(PATH, INTERFACE, on_successor_call, None, None)
    if request_name(successor, 0) != 2:
        sys.exit("the second copy did not queue for the name")
print("owned", flush=True)
loop = GLib.MainLoop()
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
loop.run()
