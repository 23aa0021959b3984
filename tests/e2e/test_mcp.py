"""The assistant bridge in the real window: the companion console runs the server and answers each
tool call, driven with the pointer and the keyboard, and the official MCP client and the Inspector
talk to it as an assistant would."""

import json
import pathlib
import socket
import subprocess
import time

import pytest

from conftest import scroll_toward, settled_report, wait_until, xdotool
from ports import free_port

INTEROP = pathlib.Path(__file__).resolve().parents[1] / "interop"
NODE = INTEROP / "node_modules" / "node" / "bin" / "node"
INSPECTOR = INTEROP / "node_modules" / "@modelcontextprotocol" / "inspector" / "clients" / "launcher" / "build" / "index.js"

EDITED_TOOLS = ('[{"name":"get_state","inputSchema":{"type":"object","properties":{"bench":{"type":"string"}}}},'
                '{"name":"shout","description":"Says it louder","inputSchema":{"type":"object"}}]')


def port_refuses(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return False
    except ConnectionRefusedError:
        return True


class Console:
    """The console's MCP panel in the window, as the page's test script reports it."""

    def __init__(self, server, window):
        self.server = server
        self.window = window

    def latest(self, condition=lambda view: True, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            views = [report["console"] for report in self.server.reports() if "console" in report]
            if views and condition(views[-1]):
                return views[-1]
            if time.monotonic() > deadline:
                raise AssertionError(f"the console never showed it; last: {views[-1] if views else None}")
            time.sleep(0.05)

    def call(self, args):
        return next(call for call in self.latest(lambda view: any(c["args"] == args for c in view["calls"]))["calls"]
                    if call["args"] == args)

    def place(self, find):
        """Where find(view) is, scrolling the page with the wheel until it is on screen."""
        report = settled_report(self.server, "console")
        for _ in range(20):
            spot = find(report["console"])
            if spot["shown"]:
                return spot
            report = scroll_toward(self.server, self.window, "console", report, spot)
        raise AssertionError("could not scroll to the control")

    def click(self, find):
        spot = self.place(find)
        xdotool("mousemove", "--window", self.window, str(spot["x"]), str(spot["y"]), "click", "1")

    def type_into(self, find, text):
        """Replaces the field's text, and waits until the page has it all: keys still on their way
        would go to whatever the next click focuses."""
        self.click(find)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "4", text)
        self.latest(lambda view: find(view)["value"] == text)

    def control(self, name):
        return lambda view: view["controls"][name]

    def start_server(self, port, tools=None):
        self.type_into(self.control("mcp-port"), str(port))
        if tools is not None:
            self.type_into(self.control("mcp-tools"), tools)
        self.click(self.control("mcp-start"))
        return self.latest(lambda view: view["state"].startswith("running"))

    def answer(self, args, text, is_error=False):
        call_id = self.call(args)["id"]

        def row(view):
            return next(call for call in view["calls"] if call["id"] == call_id)

        self.type_into(lambda view: row(view)["text"], text)
        if is_error:
            self.click(lambda view: row(view)["error"])
            self.latest(lambda view: row(view)["error"]["value"])
        self.click(lambda view: row(view)["answer"])
        self.latest(lambda view: row(view)["status"].startswith("answered"))


def open_console(console, server, launch):
    console("mcp_console_driver.js")
    program = launch()
    window = program.window()
    server.wait_report(lambda report: "console" in report)
    xdotool("windowactivate", "--sync", window)
    return program, Console(server, window)


def call_tool(url, name, args):
    """The official client calling one tool, in a process of its own."""
    assert NODE.exists(), "the interop packages are missing: npm ci --prefix tests/interop"
    return subprocess.Popen([str(NODE), str(INTEROP / "call_tool.mjs"), url, name, json.dumps(args)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def result_of(client, timeout=60):
    out, err = client.communicate(timeout=timeout)
    assert client.returncode == 0, err
    return json.loads(out)


def inspector(url, *args):
    run = subprocess.run([str(NODE), str(INSPECTOR), "--cli", url, "--transport", "http", *args],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


@pytest.mark.x11
def test_the_console_serves_its_edited_tools_and_answers_a_call_by_hand_and_automatically(
        server, launch, console):
    program, panel = open_console(console, server, launch)
    port = free_port()
    view = panel.start_server(port, EDITED_TOOLS)
    url = f"http://127.0.0.1:{port}/mcp"
    assert view["state"] == f"running: {url}"
    assert view["note"] == "2 tools offered: get_state, shout"

    listed = inspector(url, "--method", "tools/list")["tools"]
    assert [tool["name"] for tool in listed] == ["get_state", "shout"]
    assert listed[1]["description"] == "Says it louder"
    assert listed[0]["icons"][0]["src"].startswith("data:image/png;base64,")

    client = call_tool(url, "shout", {"text": "hello"})
    assert panel.call({"text": "hello"})["status"] == "waiting"
    panel.answer({"text": "hello"}, "HELLO!")
    assert result_of(client) == {"content": [{"type": "text", "text": "HELLO!"}], "isError": False}

    panel.click(panel.control("mcp-auto"))
    panel.latest(lambda view: view["controls"]["mcp-auto"]["value"])
    client = call_tool(url, "get_state", {"bench": "design"})
    assert result_of(client) == {
        "content": [{"type": "text", "text": '{"tool":"get_state","args":{"bench":"design"}}'}], "isError": False}

    panel.click(panel.control("mcp-stop"))
    panel.latest(lambda view: view["state"] == "stopped")
    assert wait_until(lambda: port_refuses(port)), "the server still listens after Stop"
    assert program.close() == 0


@pytest.mark.x11
def test_a_second_client_waits_while_the_first_is_answered_and_each_gets_its_own_answer(
        server, launch, console):
    program, panel = open_console(console, server, launch)
    port = free_port()
    panel.start_server(port)
    url = f"http://127.0.0.1:{port}/mcp"

    first = call_tool(url, "echo", {"text": "first"})
    first_id = panel.call({"text": "first"})["id"]
    second = call_tool(url, "echo", {"text": "second"})
    assert panel.call({"text": "second"})["id"] == first_id + 1

    # The later call is answered first, as an error; the earlier one is still waiting meanwhile.
    panel.answer({"text": "second"}, "second is refused", is_error=True)
    assert result_of(second) == {"content": [{"type": "text", "text": "second is refused"}], "isError": True}
    assert first.poll() is None
    assert panel.call({"text": "first"})["status"] == "waiting"

    panel.answer({"text": "first"}, "first is done")
    assert result_of(first) == {"content": [{"type": "text", "text": "first is done"}], "isError": False}
    assert program.close() == 0


def test_the_page_answers_the_official_clients_tool_calls_by_itself(server, launch):
    port = free_port()
    server.routes["/"] = lambda handler, query: handler.send_body(
        302, "text/plain", b"", {"Location": f"/mcp.html?port={port}"})
    program = launch()
    assert server.wait_report(lambda r: r.get("page") == "mcp")["started"] == {"answer": port}
    url = f"http://127.0.0.1:{port}/mcp"
    echoed, failed = call_tool(url, "echo", {"text": "hello"}), call_tool(url, "fail", {})
    assert result_of(echoed) == {
        "content": [{"type": "text", "text": '{"tool":"echo","args":{"text":"hello"}}'}], "isError": False}
    assert result_of(failed) == {"content": [{"type": "text", "text": '{"tool":"fail","args":{}}'}], "isError": True}
    assert program.close() == 0
