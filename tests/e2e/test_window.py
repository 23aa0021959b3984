"""The window itself: its colour before the page paints, its size and limits, the two window operations
the page may ask for, and a clean end however the window goes."""

import subprocess
import threading
import time

import pytest

from conftest import PAGES, wait_until, window_geometry, window_ids, xdotool
from program_end import WAYS, complaints, end_window


def pixel(window, x, y):
    shot = subprocess.run(["import", "-window", window, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                          check=True, capture_output=True, text=True, timeout=20).stdout
    # "0,0: (7,8,12)  #07080C  srgb(7,8,12)"
    return tuple(int(v) for v in shot.splitlines()[1].split("(")[1].split(")")[0].split(",")[:3])


def window_position(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"])


def open_window_page(server, launch):
    """Starts the program on the window page and waits until it has loaded."""
    server.root_page = "window.html"
    program = launch()
    window = program.window()
    server.wait_report(lambda r: r.get("loaded"))
    return program, window


def test_before_the_page_paints_the_window_shows_its_own_colour(server, launch):
    # The page is held back until the window has been seen, so nothing of it has painted yet.
    held = threading.Event()
    page = (PAGES / "window.html").read_bytes()
    server.routes["/"] = lambda handler, query: (held.wait(60), handler.send_body(
        200, "text/html; charset=utf-8", page))
    program = launch()
    window = program.window()
    assert wait_until(lambda: window_geometry(window) == (1440, 900) and pixel(window, 720, 450) == (7, 8, 12))
    held.set()
    server.wait_report(lambda r: r.get("loaded"), timeout=20)
    assert wait_until(lambda: pixel(window, 720, 450) == (40, 160, 90))
    assert program.close() == 0


def test_the_window_is_centred_and_cannot_be_made_smaller_than_its_minimum(server, launch):
    program, window = open_window_page(server, launch)
    x, y = window_position(window)
    # The screen is 1920 x 1200; the frame's title bar takes a little at the top.
    assert abs(x + 720 - 960) <= 2 and abs(y + 450 - 600) <= 40
    xdotool("windowsize", window, "500", "300")
    assert wait_until(lambda: window_geometry(window) != (1440, 900))
    width, height = window_geometry(window)
    assert width >= 960 and height >= 620
    xdotool("windowsize", window, "1000", "700")
    assert wait_until(lambda: window_geometry(window) == (1000, 700))
    assert program.close() == 0


def test_the_page_maximises_and_drags_the_window(server, launch):
    program, window = open_window_page(server, launch)
    start = window_position(window)
    # Press on the page's bar and move: the window follows the pointer.
    xdotool("mousemove", "--window", window, "400", "60", "mousedown", "1")
    server.wait_report(lambda r: "dragging" in r)
    for step in range(1, 11):
        xdotool("mousemove", "--window", window, str(400 + step * 10), str(60 + step * 5))
        time.sleep(0.05)
    xdotool("mouseup", "1")
    assert wait_until(lambda: window_position(window) != start)

    xdotool("mousemove", "--window", window, "150", "170", "click", "1")
    server.wait_report(lambda r: "maximize" in r)
    assert wait_until(lambda: window_geometry(window)[0] == 1920)
    assert program.close() == 0


@pytest.mark.parametrize("way", WAYS)
def test_the_program_ends_cleanly_however_the_window_goes(server, launch, way):
    program, window = open_window_page(server, launch)
    assert end_window(program, window, way) == 0
    assert complaints(program.output()) == []
