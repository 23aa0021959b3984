"""The end-to-end harness, on the virtual screen run_tests.sh provides (X11, or Wayland): the page server on the
program's compiled-in origin (and on a second port for another origin), which also serves the console's
modules under /console/ and the demonstration tool pack under /download/tools/, and the program itself,
started with a fresh home folder and a browser hand-off that only records what it was given."""

import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "scripts"))
from page_server import PageServer  # noqa: E402

PAGES = HERE / "pages"
WEB = HERE.parents[1] / "web"
BUILD = pathlib.Path(os.environ["QUILLORY_E2E_BUILD"])
# The console's modules that the build made (its contract with the program), served beside web/.
WEB_MADE = BUILD / "web"
PROGRAM = BUILD / "quillory"
PORT = int((BUILD / "port").read_text())
# The tool pack the test build accepts (build_program.sh made it).
TOOL_PACK = BUILD / "tool-pack"
TOOL_PACK_SIZE = int(dict(line.split("=", 1) for line in
                          (TOOL_PACK / "tool-pack.env").read_text().split())["QUILLORY_TOOL_PACK_SIZE"])

# The screen run_tests.sh gave: "x11" (Xvfb with a window manager, where xdotool finds and drives the
# window) or "wayland" (headless weston, where no outside program can see the window or give it input).
SCREEN = os.environ.get("QUILLORY_E2E_SCREEN", "x11")

# GLib warnings that come from the screen or the harness, not from the program, by their exact text
# after the time stamp. Weston's headless screen has no seat, so GTK (in the program and in its web
# process alike) finds no keyboard or pointer. A nested compositor's runtime folder is not the one the
# session's accessibility bus was started for, so the web process may not reach that bus.
KNOWN_WARNINGS = {
    "wayland": [
        "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed",
        "gdk_seat_get_pointer: assertion 'GDK_IS_SEAT (seat)' failed",
        "gdk_device_get_position_double: assertion 'GDK_IS_DEVICE (device)' failed",
    ],
}.get(SCREEN, []) + ["Can't connect to a11y bus: Could not connect: No such file or directory"]


def unexplained_warnings(output):
    """The lines of a program's output with a GLib warning or critical that KNOWN_WARNINGS does not explain."""
    lines = output.decode(errors="replace").splitlines()
    return [line for line in lines if ("WARNING **" in line or "CRITICAL **" in line)
            and not any(line.endswith(known) for known in KNOWN_WARNINGS)]


# The seventeen names the capability allows.
ALLOWED_NAMES = [
    "claude_add", "clip_pick", "clip_put", "clip_read", "clip_reveal", "clip_run", "clip_stop",
    "login_listen", "login_open", "mcp_reply", "mcp_start", "mcp_stop", "save_pick", "save_write",
    "tool_do", "plugin:window|start_dragging", "plugin:window|toggle_maximize",
]


def pytest_configure(config):
    config.addinivalue_line("markers", "x11: finds or drives the window from outside, which only X11 allows")


def pytest_collection_modifyitems(config, items):
    if SCREEN == "x11":
        return
    skip = pytest.mark.skip(reason="finds or drives the window from outside, which only X11 allows")
    for item in items:
        if "x11" in item.keywords:
            item.add_marker(skip)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=20).stdout


def wait_until(condition, timeout=10):
    """Whether the condition held within the time, looking every tenth of a second."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def window_ids():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillory$"],
                           capture_output=True, text=True, timeout=20)
    return found.stdout.split()


def window_geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


class Program:
    """One run of the program with its own home folder."""

    def __init__(self, home, recorder, more_env=None):
        env = dict(os.environ)
        env.update(HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_CONFIG_HOME=str(home / "config"), PATH=f"{recorder.parent}:{env['PATH']}")
        env.update(more_env or {})
        # A Wayland client: nobody outside the compositor sees its window.
        self.on_wayland = env.get("GDK_BACKEND") == "wayland"
        self.process = subprocess.Popen([str(PROGRAM)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def window(self, timeout=15):
        """The window's id for xdotool; on Wayland nobody outside sees the window, only the page's reports."""
        if self.on_wayland:
            assert self.process.poll() is None, self.process.communicate()
            return None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = window_ids()
            if ids:
                return ids[-1]
            assert self.process.poll() is None, self.process.communicate()
            time.sleep(0.1)
        raise AssertionError("no Quillory window appeared")

    def close(self, timeout=15):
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
    page_server.root_delay = 0.0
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


@pytest.fixture
def launch(home, recorder):
    programs = []

    def start(home_folder=None, env=None):
        program = Program(home_folder or home, recorder, env)
        programs.append(program)
        return program

    yield start
    for program in programs:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()
