"""A crashed page process in the real window: the window loads the front end again, while the engine
job, the assistant bridge and the sign-in listener that the lost page started keep running for the new
one, and what was raised for the page while it was gone is dropped."""

import http.client
import json
import os
import pathlib
import secrets
import signal
import threading

import pytest

from conftest import PAGES, wait_until
from media import SAID, STANDIN, talk
from ports import free_port
from program_end import complaints
from test_login import browser_request


@pytest.fixture(scope="module")
def media(tmp_path_factory):
    folder = tmp_path_factory.mktemp("talk")
    path, words = talk(str(folder), SAID[:3], 10)
    words_file = folder / "words.json"
    words_file.write_text(json.dumps({"words": words, "language": "en"}))
    return pathlib.Path(path), words_file


def descendants(pid):
    """Every process below pid, found through the parent ids in /proc."""
    parents = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        parents[int(entry.name)] = int(stat[stat.rindex(")") + 2:].split()[1])
    found, frontier = set(), {pid}
    while frontier:
        frontier = {child for child, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return found


def page_processes(program):
    found = []
    for pid in descendants(program.process.pid):
        try:
            if pathlib.Path(f"/proc/{pid}/comm").read_text().startswith("WebKitWebProces"):
                found.append(pid)
        except OSError:
            pass
    return found


def call_tool(port):
    """One tools/call of the page's tool, as an assistant would make it; answers the call's result."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=90)
    body = {"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "ask_page", "arguments": {}}}
    connection.request("POST", "/mcp", json.dumps(body), {"Content-Type": "application/json",
                                                         "Accept": "application/json, text/event-stream"})
    answer = json.loads(connection.getresponse().read())
    connection.close()
    return answer["result"]


def test_a_crashed_page_is_loaded_again_and_native_work_runs_on(server, launch, home, recorder, media, tmp_path):
    video, words = media
    server.routes["/talk.mp4"] = lambda handler, query: handler.send_body(200, "video/mp4", video.read_bytes())
    # The front end's second load waits at the server until the test lets it through, so the test can
    # act while the page is gone.
    loads, reload_gate = [], threading.Event()
    mcp_port = free_port()

    def front_end(handler, query):
        loads.append(1)
        if len(loads) == 2:
            reload_gate.wait(60)
        page = (PAGES / "page_crash.html").read_text()
        page = page.replace("{{LOAD}}", str(len(loads))).replace("{{MCP_PORT}}", str(mcp_port))
        handler.send_body(200, "text/html; charset=utf-8", page.encode())

    server.routes["/"] = front_end
    # whisper-cli holds the engine in its transcription until the test lets it go on.
    gates = tmp_path / "gates"
    gates.mkdir()
    (recorder.parent / "whisper-cli").write_text(
        f'#!/bin/sh\ntouch "{gates}/transcribing"\nwhile [ ! -e "{gates}/go" ]; do sleep 0.05; done\n'
        f'exec "{STANDIN}/whisper-cli" "$@"\n')
    (recorder.parent / "whisper-cli").chmod(0o755)
    speech = home / "data" / "dev.quillory.desktop" / "clipping" / "kit" / "speech"
    speech.mkdir(parents=True)
    (speech / "ggml-base.bin").write_bytes(b"\0" * 1024)

    program = launch(env={"QUILLORY_TEST_WORDS": str(words)})
    program.window()
    started = server.wait_report(lambda r: "started" in r, timeout=30)["started"]
    assert started["mcp"] == mcp_port
    assert wait_until(lambda: (gates / "transcribing").exists(), 30)

    [page] = page_processes(program)
    os.kill(page, signal.SIGKILL)
    # The window asks for the front end again.
    assert wait_until(lambda: len(loads) == 2, 15)
    # Until the new page is there, a tool call has no page to reach and fails at once, rather than
    # waiting for an answer that would never come.
    assert call_tool(mcp_port) == {"content": [{"type": "text", "text": "error: The Quillory window is closed"}],
                                   "isError": True}

    reload_gate.set()
    server.wait_report(lambda r: r.get("load") == 2 and r.get("loaded"))
    assert program.process.poll() is None and page not in page_processes(program)

    # The engine job of the lost page goes on, and the new page hears the rest of it.
    (gates / "go").touch()
    ended = server.wait_report(lambda r: r.get("done") == "crash-run", 60)
    assert ended["load"] == 2
    lines = [json.loads(line) for line in ended["lines"]]
    assert [line["t"] for line in lines][-1] == "moments"
    assert any(line["t"] == "pct" and line.get("k") == "speech" for line in lines)

    # The assistant bridge answers through the new page; the call that failed never reached it.
    assert call_tool(mcp_port) == {"content": [{"type": "text", "text": "load 2 heard calls 2"}], "isError": False}

    # The sign-in listener is still waiting for the browser, and its result reaches the new page.
    ticket = secrets.token_hex(32)
    assert browser_request(started["login"], f"/login?ticket={ticket}").startswith("HTTP/1.1 200 OK\r\n")
    assert server.wait_report(lambda r: "login" in r) == {"load": 2, "login": {"ticket": ticket}}

    assert program.close() == 0
    assert complaints(program.output()) == []
