"""The assistant bridge under the window: tool calls that arrive at once on their own connections are
each raised to the page from the connection's thread, and each page reply goes back to its own call."""

import json
import threading

from conftest import FRONT_END, loopback_request
from test_bridge import call

MCP_HOOK = "window.quilloryMcp&&window.quilloryMcp("
CALLERS = 6


def tool_call(port, number, answers):
    body = json.dumps({"id": number, "jsonrpc": "2.0", "method": "tools/call",
                       "params": {"arguments": {"n": number}, "name": "draw"}})
    request = ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
               "Content-Length: %d\r\n\r\n%s" % (port, len(body), body))
    head, _, answer = loopback_request(port, request).partition("\n\n")  # read as text: plain line ends
    assert head.startswith("HTTP/1.1 200 "), head
    answers[number] = json.loads(answer)


def test_tool_calls_at_once_reach_the_page_and_each_reply_answers_its_own_call(launch):
    run = launch()
    run.loaded()
    tools = [{"description": "Draws", "inputSchema": {"type": "object"}, "name": "draw"}]
    port = call(run, FRONT_END, "mcp_start", {"port": 0, "tools": tools})["answer"]
    answers = {}
    callers = [threading.Thread(target=tool_call, args=(port, n, answers)) for n in range(1, CALLERS + 1)]
    for caller in callers:
        caller.start()
    run.runtime.wait(lambda e: len([s for s in run.runtime.events("script") if s["text"].startswith(MCP_HOOK)])
                     == CALLERS, what="every tool call raised to the page")
    raised = [json.loads(e["text"][len(MCP_HOOK):-1]) for e in run.runtime.events("script")
              if e["text"].startswith(MCP_HOOK)]
    assert sorted(r["args"]["n"] for r in raised) == list(range(1, CALLERS + 1))
    assert all(r["name"] == "draw" and r["t"] == "call" for r in raised)
    # Replied in the opposite order to the one they came in.
    for number, pending in enumerate(reversed(raised), start=100):
        call(run, FRONT_END, "mcp_reply", {"id": pending["id"], "isError": False,
                                           "text": "drew %d" % pending["args"]["n"]}, call_id=number)
    for caller in callers:
        caller.join(120)
    assert {n: a["result"]["content"] for n, a in answers.items()} == {
        n: [{"text": "drew %d" % n, "type": "text"}] for n in range(1, CALLERS + 1)}
    assert run.close() == 0
