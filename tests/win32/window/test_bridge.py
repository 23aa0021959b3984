"""The page bridge on web messages through the stand-in runtime: a call is a web message (a string of
JSON) from the document at some address, and the answer a web message back; the registry judges the
sending document's address, which the runtime gives and no page can change."""

import json

import pytest

from conftest import FRONT_END

ALLOWED_NAMES = [
    "claude_add", "clip_pick", "clip_put", "clip_read", "clip_reveal", "clip_run", "clip_stop",
    "login_listen", "login_open", "mcp_reply", "mcp_start", "mcp_stop", "save_pick", "save_write",
    "tool_do", "plugin:window|start_dragging", "plugin:window|toggle_maximize",
]
MAC_ONLY = {"error": "This works on a Mac only"}


def call(run, source, name, args=None, call_id=1, doc="d0c"):
    message = {"args": {} if args is None else args, "call": call_id, "doc": doc, "name": name}
    run.runtime.do("message", source=source, json=json.dumps(json.dumps(message)))
    posted = run.runtime.wait(lambda e: e["event"] == "post" and e.get("json", {}).get("call") == call_id
                              and e["json"].get("doc") == doc, what=f"the answer to call {call_id}")
    answer = dict(posted["json"])
    assert answer.pop("call") == call_id and answer.pop("doc") == doc
    return answer


@pytest.mark.parametrize("source, name, args, answer", [
    (FRONT_END, "claude_add", {}, MAC_ONLY),
    (FRONT_END + "deep/page?q=1#f", "claude_add", {}, MAC_ONLY),
    ("https://www.quillory.example/promo", "claude_add", {}, MAC_ONLY),
    (FRONT_END, "mcp_reply", {"id": 1, "text": "x", "is_error": False},
     {"error": "invalid args `isError` for command `mcp_reply`: command mcp_reply missing required key isError"}),
    (FRONT_END, "clip_delete", {}, {"error": "Command clip_delete not allowed by ACL"}),
    ("https://elsewhere.example/", "claude_add", {}, {"error": "Command claude_add not allowed by ACL"}),
    ("http://app.quillory.example/", "claude_add", {}, {"error": "Command claude_add not allowed by ACL"}),
    ("https://app.quillory.example.elsewhere.example/", "claude_add", {},
     {"error": "Command claude_add not allowed by ACL"}),
])
def test_a_call_is_answered_by_the_origin_of_the_document_that_sent_it(launch, source, name, args, answer):
    run = launch()
    run.loaded()
    assert call(run, source, name, args) == answer
    assert run.close() == 0


def test_a_document_of_another_origin_is_refused_every_name(launch):
    run = launch()
    run.loaded()
    for number, name in enumerate(ALLOWED_NAMES, start=1):
        assert call(run, "https://elsewhere.example/page", name, call_id=number) == {
            "error": f"Command {name} not allowed by ACL"}, name
    assert run.close() == 0


def test_answers_come_back_in_the_order_of_the_calls(launch):
    run = launch()
    run.loaded()
    for number in range(1, 21):
        name = "claude_add" if number % 2 else "clip_delete"
        message = {"args": {}, "call": number, "doc": "order", "name": name}
        run.runtime.do("message", source=FRONT_END, json=json.dumps(json.dumps(message)))
    run.runtime.wait(lambda e: e["event"] == "post" and e["json"].get("call") == 20, what="the last answer")
    answers = [e["json"] for e in run.runtime.events("post") if e["json"].get("doc") == "order"]
    assert [a["call"] for a in answers] == list(range(1, 21))
    assert all(a.get("error") == ("This works on a Mac only" if a["call"] % 2 else
                                  "Command clip_delete not allowed by ACL") for a in answers)
    assert run.close() == 0
