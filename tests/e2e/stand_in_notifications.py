"""A stand-in for the desktop's notification service on the session bus: says "ready" once it owns the
service's name, then prints every notice it is asked to show, one a line."""

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  </interface>
</node>
"""
shown = 0


def call(bus, sender, path, interface, method, parameters, invocation):
    global shown
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        return
    app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
    shown += 1
    print(f"{shown} {summary}: {body} {actions}", flush=True)
    invocation.return_value(GLib.Variant("(u)", (shown,)))


def acquired(bus, name):
    print("ready", flush=True)


connection = Gio.bus_get_sync(Gio.BusType.SESSION)
info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
connection.register_object("/org/freedesktop/Notifications", info, call, None, None)
Gio.bus_own_name_on_connection(connection, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                               acquired, None)
GLib.MainLoop().run()
