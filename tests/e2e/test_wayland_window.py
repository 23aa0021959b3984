"""The window as a Wayland client, in compositors nested in the X11 screen so that xdotool's pointer
reaches them: weston for the minimum size under a real edge drag, and mutter, which speaks
xdg-activation as GNOME does, for the window coming back when a sign-in ends."""

import os
import pathlib
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

import cv2
import numpy
import pytest

from conftest import unexplained_warnings, wait_until, xdotool
from test_login import browser_request

HERE = pathlib.Path(__file__).resolve().parent
# Large enough that neither compositor fills it with the window, which opens at 1440 x 900.
SCREEN_SIZE = (1920, 1200)


class Nested:
    """One compositor nested in the X11 screen, with a runtime folder of its own."""

    def __init__(self, command, name, window, env=None):
        """command with --NAME=SOCKET added starts it; its screen is the X11 window titled window."""
        self.runtime = tempfile.mkdtemp(prefix="quillory-wayland-")  # mode 0700, as Wayland asks
        self.socket = "quillory-nested"
        self.window = re.compile(rf'^\s*(0x[0-9a-f]+) "{window}', re.MULTILINE)  # its screen's window
        self.log = open(os.path.join(self.runtime, "compositor.log"), "w")
        full_env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, **(env or {}))
        self.process = subprocess.Popen(command + [f"--{name}={self.socket}"], env=full_env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        assert wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket))), self.output()
        # Its screen is a window of its own on the X11 screen.
        assert wait_until(lambda: self.x_window() is not None), self.output()

    def x_window(self):
        # By its title: xdotool does not see mutter's.
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=20).stdout
        found = self.window.search(tree)
        return str(int(found.group(1), 16)) if found else None

    def env(self):
        """What a client needs to connect here."""
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland"}

    def output(self):
        self.log.flush()
        return pathlib.Path(self.runtime, "compositor.log").read_text()

    def pointer(self, *args):
        """xdotool's pointer, in the nested screen's coordinates."""
        window = self.x_window()
        moves = []
        for command in args:
            if isinstance(command, tuple):
                moves += ["mousemove", "--window", window, str(command[0]), str(command[1])]
            else:
                moves += command.split()
        xdotool(*moves)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


@pytest.fixture
def weston():
    nested = Nested(["weston", "--backend=x11-backend.so", f"--width={SCREEN_SIZE[0]}",
                     f"--height={SCREEN_SIZE[1]}", "--use-pixman", "--idle-time=0"], "socket",
                    "Weston Compositor")
    yield nested
    nested.close()


@pytest.fixture
def mutter():
    nested = Nested(["mutter", "--nested", "--wayland", "--no-x11"], "wayland-display", 'mutter"',
                    {"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}",
                     # What it does with a request to activate a window shows in its log.
                     "MUTTER_DEBUG": "focus,window-ops"})
    yield nested
    nested.close()


def page_reports(server, key):
    return [report[key] for report in server.reports() if report.get("page") == "wayland" and key in report]


def latest(server, key, condition=lambda value: True, timeout=60):
    assert wait_until(lambda: page_reports(server, key) and condition(page_reports(server, key)[-1]), timeout), \
        page_reports(server, key)
    return page_reports(server, key)[-1]


def page_rectangle(nested):
    """Where the page's green is on the nested screen, once it is there: left, top, right, bottom."""
    found = []
    assert wait_until(lambda: found.append(green_rectangle(nested)) or found[-1]), "the page is not on the screen"
    return found[-1]


def screen_shot(nested):
    """The nested screen as it is now, blue, green and red."""
    shot = subprocess.run(["import", "-window", nested.x_window(), "png:-"], capture_output=True, check=True,
                          timeout=20).stdout
    return cv2.imdecode(numpy.frombuffer(shot, numpy.uint8), cv2.IMREAD_COLOR)


def green_rectangle(nested):
    green = numpy.all(screen_shot(nested) == (90, 160, 40), axis=2)
    rows, columns = numpy.nonzero(green)
    if not len(rows):
        return None
    return int(columns.min()), int(rows.min()), int(columns.max()) + 1, int(rows.max()) + 1


def assert_quiet(program):
    """With a real seat nothing is amiss: the program's own output holds no GLib warning."""
    program.process.wait(60)
    assert unexplained_warnings(program.output()) == []


def test_a_drag_of_the_windows_corner_stops_at_the_pages_minimum_size(server, launch, weston):
    server.root_page = "wayland.html"
    program = launch(env=weston.env())
    assert latest(server, "size") == [1440, 900]
    left, top, right, bottom = page_rectangle(weston)
    assert (right - left, bottom - top) == (1440, 900)
    # GTK's own title bar above the page is the theme's dark one.
    title_bar = screen_shot(weston)[top - 20, left + 20:left + 200]
    assert title_bar.max() < 80, title_bar.max()

    # Press just outside the frame's corner, where GTK's own frame starts a resize, and drag far in.
    weston.pointer((right + 4, bottom + 4), "mousedown 1")
    for step in range(1, 21):
        weston.pointer((right + 4 - step * 50, bottom + 4 - step * 40))
        time.sleep(0.02)  # the pointer's path, as a hand draws it
    weston.pointer("mouseup 1")
    latest(server, "size", lambda size: size == [960, 620])
    # At no moment of the drag was the page smaller.
    assert min(width for width, _ in page_reports(server, "size")) == 960
    assert min(height for _, height in page_reports(server, "size")) == 620
    left, top, right, bottom = page_rectangle(weston)
    assert (right - left, bottom - top) == (960, 620)
    assert program.close() == 0
    assert_quiet(program)


class Browser:
    """The stand-in browser's window, opened as the browser opens for the sign-in page."""

    def __init__(self, nested, size):
        self.process = subprocess.Popen([sys.executable, str(HERE / "stand_in_browser.py"), *map(str, size)],
                                        env=dict(os.environ, **nested.env()), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def wait_for(self, word):
        while (line := self.process.stdout.readline()) and line.strip() != word:
            pass
        assert line, f"the browser ended before it said {word}"

    def launch_token(self):
        """The activation token a launcher in the browser hands the program it starts."""
        self.process.stdin.write("token\n")
        self.process.stdin.flush()
        while (line := self.process.stdout.readline()) and not line.startswith("token "):
            pass
        assert line.split(" ", 1)[1].strip(), "the browser got no token"
        return line.split(" ", 1)[1].strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


def sign_in_in_browser(server, mutter, browser_size, user_in_browser):
    """The user presses the page's sign-in near the window's corner; the browser opens in front and the
    user does what user_in_browser does there; then the provider sends the browser back with a ticket."""
    count = len(page_reports(server, "port"))
    mutter.pointer((1500, 950), "click 1")
    assert wait_until(lambda: len(page_reports(server, "port")) > count)
    port = page_reports(server, "port")[-1]
    browser = Browser(mutter, browser_size)
    browser.wait_for("focused")
    latest(server, "focused", lambda focused: not focused)
    user_in_browser()
    ticket = secrets.token_hex(32)
    assert browser_request(port, f"/login?ticket={ticket}").startswith("HTTP/1.1 200 OK\r\n")
    latest(server, "result", lambda result: result == {"ticket": ticket})
    return browser


def test_mutter_brings_the_window_back_after_a_sign_in_unless_the_user_pressed_elsewhere(server, launch, mutter):
    server.root_page = "wayland.html"
    program = launch(env=mutter.env())
    latest(server, "focused", lambda focused: focused)

    # A small browser beside the pointer, and the user signs in with the keyboard alone: the click in
    # the window is still the user's latest press, and mutter brings the window forward.
    browser = sign_in_in_browser(server, mutter, (800, 500), lambda: xdotool("key", "Tab"))
    latest(server, "focused", lambda focused: focused)
    browser.wait_for("unfocused")
    browser.close()

    # A browser larger than the window, and the user clicks in it: mutter judges by that latest press,
    # leaves the browser in front and marks the window as needing attention, which GNOME Shell shows
    # as its "Quillory is ready" notice.
    browser = sign_in_in_browser(server, mutter, (1800, 1100),
                                 lambda: mutter.pointer((100, SCREEN_SIZE[1] // 2), "click 1"))
    assert wait_until(lambda: "Marking W0 as needing attention" in mutter.output()), mutter.output()[-3000:]
    assert page_reports(server, "focused")[-1] is False
    browser.close()
    assert program.close() == 0
    assert_quiet(program)


def test_a_second_start_from_a_launcher_brings_the_window_forward_by_the_launchers_token(server, launch, mutter):
    server.root_page = "wayland.html"
    program = launch(env=mutter.env())
    latest(server, "focused", lambda focused: focused)
    # The user works in another program, larger than the window, and clicks there.
    browser = Browser(mutter, (1800, 1100))
    browser.wait_for("focused")
    latest(server, "focused", lambda focused: not focused)
    mutter.pointer((100, SCREEN_SIZE[1] // 2), "click 1")

    # Started again with no token (from a terminal, say): mutter judges by that click elsewhere and
    # only marks the window as needing attention.
    assert launch(env=mutter.env()).process.wait(30) == 0
    assert wait_until(lambda: "Marking W0 as needing attention" in mutter.output()), mutter.output()[-3000:]
    assert page_reports(server, "focused")[-1] is False

    # Started from a launcher in that program, which hands on a token of the user's click: the window
    # comes forward.
    token = browser.launch_token()
    assert launch(env=dict(mutter.env(), XDG_ACTIVATION_TOKEN=token)).process.wait(30) == 0
    latest(server, "focused", lambda focused: focused)
    browser.wait_for("unfocused")
    browser.close()
    assert program.close() == 0
    assert_quiet(program)
