"""One running copy: a second start brings the first copy's window forward and ends without touching
anything of the first; starts at the same moment give one copy; a copy that was killed or is ending
stops nothing; without a session bus every start runs its own copy."""

import ast
import json
import os
import pathlib
import signal
import subprocess
import sys

import pytest

from conftest import SCREEN, Gate, wait_until, window_ids, xdotool
from test_login import notifications  # noqa: F401 (a fixture)
from test_saves import start_and_pick

HERE = pathlib.Path(__file__).resolve().parent
IDENTIFIER = "dev.quillory.desktop"


def loaded_pages(server):
    return [report for report in server.reports() if report.get("page") == "window" and report.get("loaded")]


def start_loaded(server, launch, **more):
    """Starts the program on the window page and waits until the page has loaded."""
    server.root_page = "window.html"
    program = launch(**more)
    program.window()
    server.wait_report(lambda r: r.get("page") == "window" and r.get("loaded"))
    return program


def ended(program, timeout=30):
    """The exit code of a start that is meant to end by itself."""
    try:
        return program.process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the start did not end:\n{program.output().decode(errors='replace')}")


def user_time(window):
    """The time of the latest user action in the window, as its program told the window manager."""
    shown = subprocess.run(["xprop", "-id", window, "_NET_WM_USER_TIME"], capture_output=True, text=True,
                           timeout=20).stdout
    return shown.split("=")[-1].strip() if "=" in shown else None


class Browser:
    """Another program's window in front, where the user is when the program is started again."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, str(HERE / "stand_in_browser.py"), "600", "400"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        while (line := self.process.stdout.readline()) and line.strip() != "focused":
            pass
        assert line, "the browser ended before it had the focus"
        found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--onlyvisible", "--name",
                                "^Browser$"], capture_output=True, text=True, timeout=20).stdout.split()
        self.window = found[-1]

    def launch_token(self):
        """What a launcher in this window would hand the program: a startup id with the time of the
        user's click, which the window manager judges by."""
        xdotool("mousemove", "--window", self.window, "100", "100", "click", "1")
        time = []
        assert wait_until(lambda: time.append(user_time(self.window)) or time[-1])
        return f"e2e-launcher-{os.getpid()}_TIME{time[-1]}"

    def close(self):
        self.process.terminate()
        self.process.wait()


@pytest.mark.x11
def test_a_second_start_brings_the_minimised_first_window_forward_and_ends(server, launch):
    first = start_loaded(server, launch)
    window = first.window()
    xdotool("windowminimize", "--sync", window)
    assert wait_until(lambda: window not in window_ids())
    browser = Browser()
    try:
        token = browser.launch_token()
        second = launch(env={"DESKTOP_STARTUP_ID": token})
        assert ended(second) == 0
        assert wait_until(lambda: window_ids() == [window])
        assert wait_until(lambda: xdotool("getactivewindow").strip() == window)
        # The window came forward with the time of the click in the launcher, which the window manager
        # judges by.
        assert user_time(window) == token.rsplit("_TIME", 1)[1]
    finally:
        browser.close()
    # Nothing of the second start reached the page: it made no window and no web view.
    assert len(loaded_pages(server)) == 1 and first.process.poll() is None
    assert second.output() == b""
    assert first.close() == 0


def test_on_a_screen_that_brings_no_window_forward_the_user_is_asked_to_come_back(server, launch, notifications):
    """Weston's headless screen has no activation: a second start ends, and the first copy's notice
    asks the user back, as after a sign-in."""
    if SCREEN != "wayland":
        pytest.skip("the X11 screen brings the window forward itself")
    first = start_loaded(server, launch)
    assert ended(launch(env={"XDG_ACTIVATION_TOKEN": "from-a-launcher"})) == 0
    notice = notifications.stdout.readline().strip()
    assert notice == "1 Quillory is ready: Click to go back to Quillory. ['default', 'Show Quillory']"
    assert first.process.poll() is None and len(loaded_pages(server)) == 1
    assert first.close() == 0


@pytest.mark.x11
def test_a_place_picked_in_the_first_copy_is_kept_through_a_second_start(server, launch, home):
    checked = Gate(server, "checked")
    first, _, picked = start_and_pick(server, launch, home)
    place = picked["picked"]["answer"]["id"]
    places = home / "data" / IDENTIFIER / "save-places.json"
    assert wait_until(lambda: places.exists() and place in json.loads(places.read_text()))
    kept = places.read_bytes()

    assert ended(launch()) == 0
    assert places.read_bytes() == kept
    # The first copy still writes by that place.
    checked.open()
    assert server.wait_report(lambda r: "automatic" in r)["automatic"]["error"] is None
    assert place in json.loads(places.read_text())
    assert first.close() == 0


def test_two_starts_at_the_same_moment_give_one_copy(server, launch):
    server.root_page = "window.html"
    starts = [launch(), launch()]
    assert wait_until(lambda: any(start.process.poll() is not None for start in starts), timeout=60), \
        "neither start ended"
    gone = next(start for start in starts if start.process.poll() is not None)
    running = next(start for start in starts if start is not gone)
    assert gone.process.returncode == 0, gone.output().decode(errors="replace")
    running.window()
    server.wait_report(lambda r: r.get("page") == "window" and r.get("loaded"))
    assert running.process.poll() is None and len(loaded_pages(server)) == 1
    if SCREEN == "x11":
        assert len(window_ids()) == 1
    assert running.close() == 0


def test_a_copy_that_was_killed_does_not_stop_the_next_start(server, launch):
    killed = start_loaded(server, launch)
    killed.process.send_signal(signal.SIGKILL)
    killed.process.wait()
    server.clear_reports()
    next_start = start_loaded(server, launch)
    assert next_start.process.poll() is None
    assert next_start.close() == 0


def queued_owners():
    """Who owns the identifier on the session bus, and who waits for it, first the owner."""
    shown = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                            "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListQueuedOwners",
                            IDENTIFIER], capture_output=True, text=True, timeout=20).stdout
    return ast.literal_eval(shown)[0] if shown.strip() else []


def test_starts_while_a_copy_is_ending_wait_for_it_and_then_give_one_copy(server, launch):
    ending = subprocess.Popen([sys.executable, str(HERE / "ending_copy.py")], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        assert ending.stdout.readline().strip() == "owned"
        server.root_page = "window.html"
        starts = [launch(), launch()]
        # Both were told that copy is ending, and wait behind it.
        assert wait_until(lambda: len(queued_owners()) == 3, timeout=60), queued_owners()
        assert all(start.process.poll() is None for start in starts) and not loaded_pages(server)
        ending.stdin.write("end\n")
        ending.stdin.flush()
        assert ending.wait(30) == 0
    finally:
        if ending.poll() is None:
            ending.kill()
            ending.wait()
    # One of them got the name and runs; the other asks it to show its window, and ends.
    assert wait_until(lambda: any(start.process.poll() is not None for start in starts), timeout=60), \
        "neither start ended"
    gone = next(start for start in starts if start.process.poll() is not None)
    running = next(start for start in starts if start is not gone)
    assert gone.process.returncode == 0, gone.output().decode(errors="replace")
    server.wait_report(lambda r: r.get("page") == "window" and r.get("loaded"))
    assert running.process.poll() is None and len(loaded_pages(server)) == 1
    assert len(queued_owners()) == 1
    assert running.close() == 0


def test_a_start_that_finds_the_name_passed_on_before_it_could_queue_asks_the_new_owner(server, launch):
    ending = subprocess.Popen([sys.executable, str(HERE / "ending_copy.py"), "--pass-on"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        assert ending.stdout.readline().strip() == "owned"
        server.root_page = "window.html"
        start = launch(env={"DESKTOP_STARTUP_ID": "e2e-passed-on_TIME0"})
        # No change of owner is left for it to see: it asks whoever owns the name once it has queued.
        assert ended(start, timeout=120) == 0, start.output().decode(errors="replace")
        said = ending.stdout.readline().split(" ", 1)
        assert said[0] == "presented" and json.loads(said[1])["desktop-startup-id"] == "e2e-passed-on_TIME0"
        assert not loaded_pages(server)
    finally:
        if ending.poll() is None:
            ending.stdin.write("end\n")
            ending.stdin.flush()
            ending.wait(30)


def test_without_a_session_bus_every_start_runs_its_own_copy(server, launch, tmp_path):
    no_bus = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={tmp_path / 'no-bus'}"}
    server.root_page = "window.html"
    # Homes of their own: two copies over one cookie store would only show the locking this program
    # otherwise prevents.
    first = launch(env=no_bus)
    second_home = tmp_path / "second-home"
    (second_home / "Downloads").mkdir(parents=True)
    second = launch(home_folder=second_home, env=no_bus)
    assert wait_until(lambda: len(loaded_pages(server)) == 2, timeout=60)
    if SCREEN == "x11":
        assert wait_until(lambda: len(window_ids()) == 2)
    for program in (first, second):
        assert program.process.poll() is None
        said = [line for line in program.output().decode().splitlines() if "session bus" in line]
        assert len(said) == 1 and said[0].startswith("Quillory: there is no session bus"), said
    assert second.close() == 0 and first.close() == 0
