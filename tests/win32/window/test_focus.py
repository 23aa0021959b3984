"""The keyboard reaches the page: WebView2's windows belong to the browser, and the program's window
keeps the focus until it hands it on with MoveFocus. The stand-in tells each hand-over; these tests
wait for one after each way the window comes to the user."""

import json
import secrets
import subprocess

from conftest import FRONT_END, PROGRAM, loopback_request, probe, wait_until
from test_bridge import call

PROGRAMMATIC = 0


def moves(run):
    return run.runtime.do("state")["focus_moves"]


def handed_on_after(run, before, what):
    """The first hand-over after `before` of them, which must be programmatic."""
    event = run.runtime.wait(lambda e: e["event"] == "focus" and e["moves"] > before, what=what)
    assert event["reason"] == PROGRAMMATIC, event
    return event


def switch_away_and_back(run):
    """Alt+Tab to another window and back, which must hand the keyboard to the page again."""
    before = moves(run)
    assert json.loads(probe("switch")) == {"away": True, "back": True}
    handed_on_after(run, before, "a hand-over on activation")


def test_the_page_has_the_keyboard_after_start_up_and_each_time_the_window_comes_back(launch):
    run = launch()
    run.loaded()
    handed_on_after(run, 0, "a hand-over once the web view is shown")

    switch_away_and_back(run)

    # Minimised, then restored as from the taskbar.
    probe("show", "minimize")
    assert wait_until(lambda: run.runtime.do("state")["visible"] is False)
    before = moves(run)
    probe("show", "restore")
    handed_on_after(run, before, "a hand-over on restore")
    assert run.close() == 0


def test_a_second_start_and_a_finished_sign_in_hand_the_keyboard_to_the_page(launch):
    run = launch()
    run.loaded()
    handed_on_after(run, 0, "the first hand-over")
    # The window in the foreground already, so that no activation hands the keyboard on by itself.
    switch_away_and_back(run)

    before = moves(run)
    second = subprocess.run(["wine", PROGRAM], capture_output=True, timeout=120)
    assert second.returncode == 0, second
    handed_on_after(run, before, "a hand-over after the second start")

    port = call(run, FRONT_END, "login_listen")["answer"]
    before = moves(run)
    ticket = secrets.token_hex(32)
    answer = loopback_request(port, f"GET /login?ticket={ticket} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    assert answer.startswith("HTTP/1.1 200 OK\n")  # read as text: plain line ends
    handed_on_after(run, before, "a hand-over after the sign-in")
    assert json.loads(probe("geometry"))["iconic"] is False
    assert run.close() == 0
