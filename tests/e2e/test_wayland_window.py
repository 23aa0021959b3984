"""The window as a Wayland client, in compositors nested in the X11 screen so that xdotool's pointer
reaches them: weston for the minimum size under a real edge drag, and mutter, which speaks
xdg-activation as GNOME does, for the window coming back when a sign-in ends."""

import os
import pathlib
import secrets
import subprocess
import sys
import tempfile
import time

import pytest

from conftest import wait_until, xdotool
from test_login import browser_request

HERE = pathlib.Path(__file__).resolve().parent
# Large enough that neither compositor fills it with the window, which opens at 1440 x 900.
SCREEN_SIZE = (1920, 1200)


class Nested:
    """One compositor nested in the X11 screen, with a runtime folder of its own."""

    def __init__(self, command, name, env=None):
        self.runtime = tempfile.mkdtemp(prefix="quillory-wayland-")
        self.socket = "quillory-nested"
        self.log = open(os.path.join(self.runtime, "compositor.log"), "w")
        full_env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, **(env or {}))
        self.process = subprocess.Popen(command + [f"--{name}={self.socket}"], env=full_env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        assert wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket))), self.output()
        # Its output is the one window on the X11 screen that is not the window manager's.
        assert wait_until(lambda: self.x_window() is not None), self.output()

    def x_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                               capture_output=True, text=True, timeout=20).stdout.split()
        if not found:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "."],
                                   capture_output=True, text=True, timeout=20).stdout.split()
        return found[-1] if found else None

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


@pytest.fixture
def weston():
    nested = Nested(["weston", "--backend=x11-backend.so", f"--width={SCREEN_SIZE[0]}",
                     f"--height={SCREEN_SIZE[1]}", "--use-pixman", "--idle-time=0"], "socket")
    yield nested
    nested.close()


@pytest.fixture
def mutter():
    nested = Nested(["mutter", "--nested", "--wayland", "--no-x11"], "wayland-display",
                    {"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}",
                     # What it does with a request to activate a window shows in its log.
                     "MUTTER_DEBUG": "focus,window-ops"})
    yield nested
    nested.close()


def page_reports(server, key):
    return [report[key] for report in server.reports() if report.get("page") == "wayland" and key in report]


def latest(server, key, condition=lambda value: True, timeout=15):
    assert wait_until(lambda: page_reports(server, key) and condition(page_reports(server, key)[-1]), timeout), \
        page_reports(server, key)
    return page_reports(server, key)[-1]


def page_rectangle(nested):
    """Where the page's green is on the nested screen: left, top, right, bottom."""
    import cv2
    import numpy

    shot = subprocess.run(["import", "-window", nested.x_window(), "png:-"], capture_output=True, check=True,
                          timeout=20).stdout
    image = cv2.imdecode(numpy.frombuffer(shot, numpy.uint8), cv2.IMREAD_COLOR)
    green = numpy.all(image == (90, 160, 40), axis=2)  # blue, green, red
    rows, columns = numpy.nonzero(green)
    assert len(rows), "the page is not on the screen"
    return int(columns.min()), int(rows.min()), int(columns.max()) + 1, int(rows.max()) + 1


def test_a_drag_of_the_windows_corner_stops_at_the_pages_minimum_size(server, launch, weston):
    server.root_page = "wayland.html"
    program = launch(env=weston.env())
    assert latest(server, "size") == [1440, 900]
    left, top, right, bottom = page_rectangle(weston)
    assert (right - left, bottom - top) == (1440, 900)

    # Press just outside the frame's corner, where GTK's own frame starts a resize, and drag far in.
    weston.pointer((right + 4, bottom + 4), "mousedown 1")
    for step in range(1, 21):
        weston.pointer((right + 4 - step * 50, bottom + 4 - step * 40))
        time.sleep(0.02)  # the pointer's path, as a hand draws it
    weston.pointer("mouseup 1")
    assert latest(server, "size", lambda size: size != [1440, 900]) == [960, 620]
    left, top, right, bottom = page_rectangle(weston)
    assert (right - left, bottom - top) == (960, 620)
    assert program.close() == 0


class Browser:
    """The stand-in browser's window, opened as the browser would open for the sign-in page."""

    def __init__(self, nested):
        self.process = subprocess.Popen([sys.executable, str(HERE / "stand_in_browser.py")],
                                        env=dict(os.environ, **nested.env()), stdout=subprocess.PIPE, text=True)

    def wait_for(self, word):
        while (line := self.process.stdout.readline()) and line.strip() != word:
            pass
        assert line, f"the browser ended before it said {word}"

    def close(self):
        self.process.terminate()
        self.process.wait()


def test_a_sign_in_that_ends_behind_the_browser_asks_mutter_to_bring_the_window_back(server, launch, mutter):
    server.root_page = "wayland.html"
    program = launch(env=mutter.env())
    latest(server, "focused", lambda focused: focused)
    mutter.pointer((300, 250), "click 1")
    port = latest(server, "port")
    # The browser opens in front with the provider's page, and the user signs in there.
    browser = Browser(mutter)
    try:
        browser.wait_for("focused")
        # It is larger than the window; its edge shows beside it, whichever of them is in front.
        mutter.pointer((100, SCREEN_SIZE[1] // 2), "click 1")
        latest(server, "focused", lambda focused: not focused)
        ticket = secrets.token_hex(32)
        assert browser_request(port, f"/login?ticket={ticket}").startswith("HTTP/1.1 200 OK\r\n")
        assert latest(server, "result") == {"ticket": ticket}
        # mutter judges the request by the user's latest press, which was in the browser: it leaves the
        # browser in front and marks the window as needing attention, which GNOME Shell shows as its
        # "Quillory is ready" notice.
        assert wait_until(lambda: "Marking W0 as needing attention" in mutter.output()), mutter.output()[-3000:]
        assert page_reports(server, "focused")[-1] is False
    finally:
        browser.close()
    assert program.close() == 0
