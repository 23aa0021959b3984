"""Sign-in in the real window: the page listens and hands the provider's page to the browser; the test
plays the browser that comes back to the listener with a ticket, which reaches the page, and the
minimised window comes forward again."""

import pathlib
import re
import secrets
import socket
import subprocess
import sys
import time

import pytest

from conftest import SCREEN, browser_addresses, scroll_toward, settled_report, wait_until, window_ids, xdotool


def browser_request(port, target):
    """One GET as a browser sends it; answers the whole response."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAccept: text/html\r\n\r\n".encode())
        response = b""
        while chunk := connection.recv(65536):
            response += chunk
    return response.decode()


@pytest.fixture
def notifications():
    """The desktop's notification service, played by a stand-in that prints what it is asked to show."""
    service = subprocess.Popen([sys.executable, str(pathlib.Path(__file__).parent / "stand_in_notifications.py")],
                               stdout=subprocess.PIPE, text=True)
    assert service.stdout.readline().strip() == "ready"
    yield service
    service.terminate()
    service.wait()


def test_a_ticket_from_the_browser_reaches_the_page_and_raises_the_window(server, launch, recorder, notifications):
    server.root_page = "login.html"
    program = launch()
    window = program.window()
    listening = server.wait_report(lambda r: r.get("page") == "login" and "port" in r)
    port = listening["port"]
    assert listening["opened"] == {"answer": None}
    assert wait_until(lambda: listening["url"] in browser_addresses(recorder))

    # The user is in the browser now; the program's window is out of sight. (On Wayland only the
    # compositor can minimise it; the nested compositors' tests see it come back.)
    if SCREEN == "x11":
        xdotool("windowminimize", "--sync", window)
        assert wait_until(lambda: window not in window_ids())

    # The browser's own follow-up request does not end the wait.
    assert browser_request(port, "/favicon.ico").startswith("HTTP/1.1 404 Not Found\r\n")
    ticket = secrets.token_hex(32)
    response = browser_request(port, f"/login?ticket={ticket}")
    assert response.startswith("HTTP/1.1 200 OK\r\n")
    assert "You can close this tab and go back to Quillory." in response

    assert server.wait_report(lambda r: "result" in r)["result"] == {"ticket": ticket}
    if SCREEN == "x11":
        assert wait_until(lambda: window in window_ids())
        assert wait_until(lambda: xdotool("getactivewindow").strip() == window)
    else:
        # Weston offers no way to bring a window forward: the user is asked to come back.
        notice = notifications.stdout.readline().strip()
        assert notice == "1 Quillory is ready: Click to go back to Quillory. ['default', 'Show Quillory']"
    # The listener has closed.
    assert wait_until(lambda: socket.socket().connect_ex(("127.0.0.1", port)) != 0)

    assert program.close() == 0
    # The ticket is a credential: the program printed it nowhere.
    assert ticket.encode() not in program.output()


def sign_in_views(server):
    return [report["signIn"] for report in server.reports() if "signIn" in report]


def sign_in_view(server, condition=lambda view: True, timeout=60):
    """The Sign-in panel as the page last reported it, once the condition holds."""
    deadline = time.monotonic() + timeout
    while True:
        views = sign_in_views(server)
        if views and condition(views[-1]):
            return views[-1]
        if time.monotonic() > deadline:
            raise AssertionError(f"the panel never showed it; last: {views[-1] if views else None}")
        time.sleep(0.05)


@pytest.mark.x11
def test_the_console_sign_in_panel_listens_when_pressed_and_shows_the_ticket_that_arrives(
        server, launch, console):
    console("login_console_driver.js")
    program = launch()
    window = program.window()
    sign_in_view(server)
    xdotool("windowactivate", "--sync", window)

    report = settled_report(server, "signIn")
    for _ in range(20):
        listen = report["signIn"]["listen"]
        if listen["shown"]:
            break
        report = scroll_toward(server, window, "signIn", report, listen)
    else:
        raise AssertionError("could not scroll to the Listen button")
    xdotool("mousemove", "--window", window, str(listen["x"]), str(listen["y"]), "click", "1")

    shown = sign_in_view(server, lambda view: view["port"].startswith("Listening on 127.0.0.1:"))["port"]
    found = re.fullmatch(r"Listening on 127\.0\.0\.1:(\d+) for 10 minutes\.", shown)
    assert found, shown
    port = int(found.group(1))

    # The user goes to the browser; the program's window is out of sight.
    xdotool("windowminimize", "--sync", window)
    assert wait_until(lambda: window not in window_ids())

    ticket = secrets.token_hex(32)
    response = browser_request(port, f"/login?ticket={ticket}")
    assert response.startswith("HTTP/1.1 200 OK\r\n")

    view = sign_in_view(server, lambda view: view["log"])
    assert view["log"] == [f"signed in: ticket {ticket[:6]}… (64 characters)"]
    sign_in_view(server, lambda view: view["port"] == "Not listening (the listener closed).")
    assert wait_until(lambda: window in window_ids())
    assert wait_until(lambda: xdotool("getactivewindow").strip() == window)
    # The panel shows only the ticket's start.
    assert all(ticket not in line for view in sign_in_views(server) for line in view["log"])
    assert program.close() == 0
