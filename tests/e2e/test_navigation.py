"""Navigations and new windows in the real window: the Figma sign-in address goes to the browser
hand-off, every other address loads, and the page opens no windows."""

import subprocess
import time
import urllib.parse

import pytest

from conftest import browser_addresses, window_ids


def go_via(server, target):
    """Makes "/" a page that navigates to the target once loaded."""
    server.routes["/"] = lambda handler, query: handler.send_body(
        302, "text/plain", b"", {"Location": "/navigation.html?go=" + urllib.parse.quote(target, safe="")})


def figma(server, rest):
    return server.substitutions["FIGMA_SIGNIN"] + rest


@pytest.mark.parametrize("how", ["direct", "redirect"])
def test_the_figma_sign_in_address_goes_to_the_browser_and_the_page_stays(server, launch, recorder, how):
    signin = figma(server, "?x=1&state=abc")
    server.routes["/redirect"] = lambda handler, query: handler.send_body(302, "text/plain", b"", {"Location": signin})
    go_via(server, signin if how == "direct" else "/redirect")
    program = launch()
    stayed = server.wait_report(lambda r: "stayed" in r)
    assert "/navigation.html" in stayed["stayed"]
    assert browser_addresses(recorder) == [signin]
    assert program.close() == 0


def test_addresses_next_to_the_sign_in_address_load_in_the_window(server, launch, recorder):
    # Plain http on the same host and path loads normally.
    plain = f"{server.origin}/oauth?x"
    server.routes["/oauth"] = lambda handler, query: handler.send_body(
        200, "text/html", b"<script src='/report.js'></script><script>report({page: 'oauth', url: location.href})"
                          b"</script>")
    go_via(server, plain)
    program = launch()
    assert server.wait_report(lambda r: r.get("page") == "oauth")["url"] == plain
    assert program.close() == 0

    # A longer path over https is not handed off; nothing serves https here, so it just fails to load.
    server.clear_reports()
    go_via(server, figma(server, "/"))
    program = launch()
    server.wait_report(lambda r: "loaded" in r)
    time.sleep(2)
    assert not any("stayed" in r for r in server.reports())
    assert browser_addresses(recorder) == []
    assert program.close() == 0


def click(window, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], check=True, timeout=20)


def test_links_and_scripts_that_open_windows_do_nothing(server, launch, recorder):
    server.root_page = "navigation.html"
    program = launch()
    window = program.window()
    server.wait_report(lambda r: "loaded" in r)
    click(window, 300, 100)  # the target=_blank link
    click(window, 300, 300)  # the button calling window.open
    opened = server.wait_report(lambda r: "opened" in r)
    assert opened["opened"] == "null"
    time.sleep(1)
    assert len(window_ids()) == 1
    assert not any(r.get("page") == "index" for r in server.reports())
    assert browser_addresses(recorder) == []
    assert program.close() == 0
