"""The end-to-end harness, on the virtual screen run_tests.sh provides: the page server on the
program's compiled-in origin (and on a second port for another origin), which also serves the console's
modules under /console/ and the demonstration tool pack under /download/tools/, and the program itself,
started with a fresh home folder and a browser hand-off that only records what it was given."""

import os
import pathlib
import re
import signal
import subprocess
import threading
import time

import pytest

from page_server import PageServer
from waiting import wait_until  # noqa: F401  (the tests take it from here)

HERE = pathlib.Path(__file__).resolve().parent

PAGES = HERE / "pages"
WEB = HERE.parents[1] / "web"
BUILD = pathlib.Path(os.environ["QUILLORY_E2E_BUILD"])
PROGRAM = BUILD / "quillory"
PORT = int((BUILD / "port").read_text())
# The console's modules that the build made (its contract with the program), served beside web/.
WEB_MADE = BUILD / "web"
# The tool pack the test build accepts (build_program.sh made it).
TOOL_PACK = BUILD / "tool-pack"
TOOL_PACK_SIZE = int(dict(line.split("=", 1) for line in
                          (TOOL_PACK / "tool-pack.env").read_text().split())["QUILLORY_TOOL_PACK_SIZE"])

# One web view's plugin list for all the runs: a fresh home would otherwise make the web view's media
# engine scan every plugin again, which holds up the page for seconds, where a user's machine has the list.
MEDIA_PLUGIN_LIST = BUILD / "gstreamer-registry.bin"

# The screen run_tests.sh gave: "x11" (Xvfb with a window manager, where xdotool finds and drives the
# window) or "wayland" (headless weston, where no outside program can see the window or give it input).
SCREEN = os.environ.get("QUILLORY_E2E_SCREEN", "x11")

# The seventeen names the capability allows.
ALLOWED_NAMES = [
    "claude_add", "clip_pick", "clip_put", "clip_read", "clip_reveal", "clip_run", "clip_stop",
    "login_listen", "login_open", "mcp_reply", "mcp_start", "mcp_stop", "save_pick", "save_write",
    "tool_do", "plugin:window|start_dragging", "plugin:window|toggle_maximize",
]


def pytest_configure(config):
    config.addinivalue_line("markers", "x11: finds or drives the window from outside, which only X11 allows")


def pytest_collection_modifyitems(config, items):
    """On Wayland the tests that find or drive the window from outside are not part of the run: the X11
    lane runs them."""
    if SCREEN == "x11":
        return
    outside = [item for item in items if "x11" in item.keywords]
    if outside:
        config.hook.pytest_deselected(items=outside)
        items[:] = [item for item in items if "x11" not in item.keywords]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=20).stdout


def settled_report(server, member, scrolls=-1):
    """The page's latest report with that member (panel_report.js sends them), once the page has seen
    more than that many scrolls and the panel stands still: a position from before it settled sends the
    click elsewhere. Answers anyway if no scroll comes, so the wheel is turned again."""
    def latest():
        return next((r for r in reversed(server.reports()) if member in r), None)
    wait_until(lambda: (report := latest()) is not None and report["scrolls"] > scrolls and report["still"],
               timeout=10)
    report = latest()
    assert report is not None, "the page sent no report of " + member
    return report


def scroll_toward(server, window, member, report, spot):
    """Turns the wheel once toward the spot, and answers the settled report after the scroll it makes:
    on a busy machine the scroll reaches the page well after the wheel turns."""
    xdotool("mousemove", "--window", window, "8", "450", "click", "5" if spot["y"] > 0 else "4")
    return settled_report(server, member, report["scrolls"])


def dialog_shown(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, timeout=20)
    return bool(found.stdout.split())


def answer_dialog(title, *steps):
    """Answers the dialog of that title with the keyboard, as a user would: each step is the arguments of
    one xdotool command, or None for a short pause. On a busy machine the keys can reach the dialog before
    it is ready for them, so while it is still shown a while later, the steps are tried again."""
    assert wait_until(lambda: dialog_shown(title), timeout=60), f"no {title} dialog appeared"
    for _ in range(5):
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$", "windowactivate", "--sync"],
                       capture_output=True, timeout=20)
        time.sleep(0.3)
        for step in steps:
            if step is None:
                time.sleep(0.5)
            else:
                xdotool(*step)
        if wait_until(lambda: not dialog_shown(title)):
            return
    raise AssertionError(f"the {title} dialog stayed open")


def window_ids():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillory$"],
                           capture_output=True, text=True, timeout=20)
    return found.stdout.split()


def window_geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


class Program:
    """One run of the program with its own home folder; what it prints goes to the file log."""

    def __init__(self, home, recorder, log, more_env=None):
        env = dict(os.environ)
        env.update(HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_CONFIG_HOME=str(home / "config"), PATH=f"{recorder.parent}:{env['PATH']}",
                   GST_REGISTRY=str(MEDIA_PLUGIN_LIST))
        env.update(more_env or {})
        # A Wayland client: nobody outside the compositor sees its window.
        self.on_wayland = env.get("GDK_BACKEND") == "wayland"
        self.log = log
        with open(log, "wb") as output:
            self.process = subprocess.Popen([str(PROGRAM)], env=env, stdout=output, stderr=subprocess.STDOUT)

    def output(self):
        return self.log.read_bytes()

    def window(self, timeout=60):
        """The window's id for xdotool; on Wayland nobody outside sees the window, only the page's reports."""
        if self.on_wayland:
            assert self.process.poll() is None, self.output().decode(errors="replace")
            return None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = window_ids()
            if ids:
                return ids[-1]
            assert self.process.poll() is None, self.output().decode(errors="replace")
            time.sleep(0.1)
        raise AssertionError("no Quillory window appeared")

    def close(self, timeout=60):
        """Closes the window as a user would (the window manager's close key) and answers the exit code.
        The key is pressed again now and then, in case it reached the screen before the window had focus.
        A Wayland window is out of xdotool's reach: there the program is asked to end as a session's end
        asks it, which closes the window the same way."""
        if self.on_wayland:
            self.process.send_signal(signal.SIGTERM)
            try:
                return self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                raise AssertionError("the window did not close")
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            for window in window_ids():
                subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4"],
                               capture_output=True, timeout=20)
            try:
                return self.process.wait(3)
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is None:
            self.process.kill()
            raise AssertionError("the window did not close")
        return self.process.returncode


@pytest.fixture(scope="session")
def page_server():
    server = PageServer(PAGES, PORT)
    server.mount("console", WEB)
    server.add_layer(WEB, WEB_MADE)
    server.mount("download/tools", TOOL_PACK / "download" / "tools")
    other_port = server.add_port()
    server.substitutions.update(
        OTHER_ORIGIN=f"http://127.0.0.1:{other_port}",
        FRONTEND_ORIGIN=server.origin,
        # The test build's Figma host is loopback, so its sign-in address is this.
        FIGMA_SIGNIN=f"https://127.0.0.1:{PORT}/oauth",
    )
    yield server
    server.close()


@pytest.fixture
def server(page_server):
    page_server.clear_reports()
    page_server.routes.clear()
    page_server.root = PAGES.resolve()
    page_server.root_page = "index.html"
    yield page_server


class Gate:
    """A point where a test page waits (report.js's passGate polls /gate/NAME) until the test opens it."""

    def __init__(self, server, name):
        self._open = threading.Event()
        server.routes[f"/gate/{name}"] = lambda handler, query: handler.send_text(
            200, "open" if self._open.is_set() else "shut")

    def open(self):
        self._open.set()


@pytest.fixture
def console(server):
    """Makes the companion console (web/) the front end. Test scripts from pages/ named in the call
    are added to its page after its own scripts; every script in pages/ can be imported from /e2e/."""

    def serve(*scripts):
        server.root = WEB.resolve()
        tags = "".join(f'<script type="module" src="/e2e/{name}"></script>\n' for name in scripts)
        page = (WEB / "index.html").read_text().replace("</head>", tags + "</head>").encode()
        server.routes["/"] = lambda handler, query: handler.send_body(200, "text/html; charset=utf-8", page)
        for path in PAGES.glob("*.js"):
            name, script = path.name, path.read_bytes()
            server.routes[f"/e2e/{name}"] = lambda handler, query, script=script: handler.send_body(
                200, "text/javascript; charset=utf-8", script)

    return serve


@pytest.fixture
def home(tmp_path):
    folder = tmp_path / "home"
    (folder / "Downloads").mkdir(parents=True)
    return folder


@pytest.fixture
def recorder(tmp_path):
    """A stand-in for xdg-open that writes each address it is given to a file."""
    folder = tmp_path / "bin"
    folder.mkdir()
    record = tmp_path / "browser.txt"
    script = folder / "xdg-open"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{record}"\n')
    script.chmod(0o755)
    return script


def browser_addresses(recorder):
    record = recorder.parent.parent / "browser.txt"
    return record.read_text().splitlines() if record.exists() else []


# A GLib or GTK warning or critical from the program is a fault of the program, except these, which come
# from outside it (by domain and exact text, an object's address written as 0x…).
HARMLESS_WARNINGS = {
    # GDK says so by itself, before the program hears of it, when the native window is destroyed from
    # outside (as `xdotool windowclose` or a crashed session does); the program then ends as for a close.
    ("Gdk", "GdkWindow 0x… unexpectedly destroyed"),
    # The web process's accessibility bus (headless.sh turns it off, but a web process may still reach
    # the one the session starts) can be gone before the process has connected, when a window closes
    # soon after it opened; only assistive technology would use it.
    ("", "Can't connect to a11y bus: Could not connect: No such file or directory"),
    ("", "Failed to connect to atspi registry: Error calling StartServiceByName for org.a11y.atspi.Registry: "
         "The connection is closed"),
    ("GLib-GIO", "Error while sending AddMatch() message: The connection is closed"),
    ("GLib-GIO", "Error while sending GetNameOwner() message: The connection is closed"),
    # GTK's own file dialog is handed a key for a part of it that it has not realized yet, when the keys
    # are typed as soon as the dialog shows; GTK drops that key, and answer_dialog types them again.
    ("Gtk", "gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT (widget, event)' failed"),
    # The web view's media engine says so when Debian's GStreamer GL plugin is not installed; video then
    # plays through its software sink, as the clipping tests show.
    ("", "WebKit wasn't able to find the GL video sink dependencies. Hardware-accelerated zero-copy video "
         "rendering can't be enabled without this plugin."),
}
# Weston's headless screen has no seat, so GTK (in the program and in its web process alike) finds no
# keyboard or pointer there; these say only that.
if SCREEN == "wayland":
    HARMLESS_WARNINGS |= {
        ("Gdk", "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed"),
        ("Gdk", "gdk_seat_get_pointer: assertion 'GDK_IS_SEAT (seat)' failed"),
        ("Gdk", "gdk_device_get_position_double: assertion 'GDK_IS_DEVICE (device)' failed"),
    }
GLIB_WARNING = re.compile(r"^(?:\(([^()]+):\d+\): ([\w-]+)-|\*\* \([^()]+:\d+\): ())(WARNING|CRITICAL) \*\*: "
                          r"(?:\d\d:\d\d:\d\d\.\d+: )?(.*)$", re.MULTILINE)


def glib_warnings(output):
    """The GLib and GTK warnings and criticals in a program's output, but for the harmless ones."""
    found = []
    for match in GLIB_WARNING.finditer(output):
        domain, text = match.group(2) or "", re.sub(r"\b0x[0-9a-f]+\b", "0x…", match.group(5))
        if (domain, text) not in HARMLESS_WARNINGS:
            found.append(match.group(0))
    return found


def unexplained_warnings(output):
    """The GLib and GTK warnings in a program's output (bytes), but for the harmless ones."""
    return glib_warnings(output.decode(errors="replace"))


@pytest.fixture
def launch(home, recorder, tmp_path):
    programs = []

    def start(home_folder=None, env=None):
        program = Program(home_folder or home, recorder, tmp_path / f"program-{len(programs) + 1}.log", env)
        programs.append(program)
        return program

    yield start
    for program in programs:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    for program in programs:
        warnings = glib_warnings(program.output().decode(errors="replace"))
        assert not warnings, f"{program.log.name} holds GLib or GTK warnings:\n" + "\n".join(warnings)
