"""Sign-in in the real window: the page listens and hands the provider's page to the browser; the test
plays the browser that comes back to the listener with a ticket, which reaches the page, and the
minimised window comes forward again."""

import secrets
import socket

from conftest import browser_addresses, wait_until, window_ids, xdotool


def browser_request(port, target):
    """One GET as a browser sends it; answers the whole response."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAccept: text/html\r\n\r\n".encode())
        response = b""
        while chunk := connection.recv(65536):
            response += chunk
    return response.decode()


def test_a_ticket_from_the_browser_reaches_the_page_and_raises_the_window(server, launch, recorder):
    server.root_page = "login.html"
    program = launch()
    window = program.window()
    listening = server.wait_report(lambda r: r.get("page") == "login" and "port" in r)
    port = listening["port"]
    assert listening["opened"] == {"answer": None}
    assert wait_until(lambda: listening["url"] in browser_addresses(recorder))

    # The user is in the browser now; the program's window is out of sight.
    xdotool("windowminimize", "--sync", window)
    assert wait_until(lambda: window not in window_ids())

    # The browser's own follow-up request does not end the wait.
    assert browser_request(port, "/favicon.ico").startswith("HTTP/1.1 404 Not Found\r\n")
    ticket = secrets.token_hex(32)
    response = browser_request(port, f"/login?ticket={ticket}")
    assert response.startswith("HTTP/1.1 200 OK\r\n")
    assert "You can close this tab and go back to Quillory." in response

    assert server.wait_report(lambda r: "result" in r)["result"] == {"ticket": ticket}
    assert wait_until(lambda: window in window_ids())
    assert wait_until(lambda: xdotool("getactivewindow").strip() == window)
    # The listener has closed.
    assert wait_until(lambda: socket.socket().connect_ex(("127.0.0.1", port)) != 0)

    assert program.close() == 0
    # The ticket is a credential: the program printed it nowhere.
    out, err = program.process.communicate()
    assert ticket.encode() not in out + err
