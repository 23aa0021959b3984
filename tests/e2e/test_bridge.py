"""The page bridge in the real window: answers, registry errors, other origins and sub-frames."""

import json

import pytest

from conftest import ALLOWED_NAMES, window_geometry



def test_the_front_end_page_gets_each_answer_exactly_as_the_registry_made_it(server, launch, home):
    server.root_page = "bridge.html"
    program = launch()
    result = server.wait_report(lambda r: "bridge" in r)
    assert result["bridge"] == "object"
    assert result["claude"] == {"error": "This works on a Mac only"}
    assert result["wrongType"] == {
        "error": "invalid args `id` for command `mcp_reply`: invalid type: string \"seven\", expected u64"}
    assert result["missingKey"] == {
        "error": "invalid args `isError` for command `mcp_reply`: command mcp_reply missing required key isError"}
    assert result["unknown"] == {"error": "Command clip_delete not allowed by ACL"}
    expected_many = [
        {"error": f"Command name_{i} not allowed by ACL"} if i % 2 else
        {"error": "invalid args `isError` for command `mcp_reply`: command mcp_reply missing required key isError"}
        for i in range(20)]
    assert result["many"] == expected_many
    # The 4 MiB Base64 text arrived whole: the upload holds its 3 MiB of bytes.
    assert result["large"] == {"answer": None}
    upload = home / "Library/Caches/Quillory/clipping/e2e-job/upload.mp4"
    assert upload.read_bytes() == b"ABC" * (1 << 20)
    print(f"4 MiB argument round trip: {result['largeMs']:.1f} ms")
    assert program.close() == 0


def test_a_page_of_another_origin_is_refused_every_name(server, launch):
    server.root_page = "to_other.html"
    program = launch()
    result = server.wait_report(lambda r: r.get("page") == "other")
    assert result["origin"] != server.origin
    assert result["answers"] == {name: {"error": f"Command {name} not allowed by ACL"} for name in ALLOWED_NAMES}
    assert program.close() == 0


@pytest.mark.x11
def test_a_frame_of_another_origin_cannot_reach_a_command(server, launch):
    server.root_page = "with_frame.html"
    program = launch()
    window = program.window()
    size_before = window_geometry(window)
    frame = server.wait_report(lambda r: r.get("page") == "frame")["tries"]
    assert frame["ownBridge"] == {"value": "undefined"}
    assert frame["ownHandler"] == {"value": "undefined"}
    assert "thrown" in frame["parentInvoke"]
    assert "thrown" in frame["parentEvent"]
    # The frame's own document has no listener that could pass a call on.
    assert frame["ownEvent"] == {"value": "true"}
    host = server.wait_report(lambda r: r.get("page") == "host")
    assert host["own"] == {"error": "This works on a Mac only"}
    # None of the frame's attempts to maximise the window got through.
    assert window_geometry(window) == size_before
    assert program.close() == 0


def test_the_console_offers_every_allowed_name_with_its_keys_and_defines_every_hook(server, console, launch):
    console("console_contract_driver.js")
    program = launch()
    report = server.wait_report(lambda r: r.get("page") == "console")
    assert report["names"] == ALLOWED_NAMES
    assert sorted(report["hooks"]) == sorted(
        ["quilloryToast", "quilloryMenu", "quilloryClip", "quilloryMcp", "quilloryLogin", "quilloryTool"])
    main_thread = {"claude_add", "clip_reveal", "clip_stop", "login_listen", "login_open", "mcp_reply", "mcp_start",
                   "mcp_stop"}
    keys = {
        "claude_add": [], "clip_pick": [], "clip_put": ["job", "data", "first"],
        "clip_read": ["job", "file", "offset"], "clip_reveal": ["path"], "clip_run": ["run", "args", "input"],
        "clip_stop": ["run"], "login_listen": [], "login_open": ["url"], "mcp_reply": ["id", "text", "isError"],
        "mcp_start": ["tools", "port"], "mcp_stop": [], "save_pick": ["name"],
        "save_write": ["id", "data", "first", "last", "auto"], "tool_do": ["op"],
        "plugin:window|start_dragging": [], "plugin:window|toggle_maximize": [],
    }
    for name, offered in report["offered"].items():
        runs = "window" if name.startswith("plugin:") else "main thread" if name in main_thread else "task"
        assert offered["runs"] == f"runs on: {runs}", name
        assert list(offered["args"]) == keys[name], name
    # Each argument starts as an example or as its type's empty value.
    assert report["offered"]["mcp_reply"]["args"] == {"id": 0, "text": "", "isError": False}
    assert report["offered"]["clip_run"]["args"] == {"run": "run-1", "args": ["prepare", "demo-job"], "input": None}
    assert program.close() == 0


def test_long_texts_of_every_width_reach_the_registry_whole(server, launch):
    server.root_page = "long_texts.html"
    program = launch()
    result = server.wait_report(lambda r: "twoTexts" in r)

    def unreadable(id):
        return {"error": "invalid args `id` for command `mcp_reply`: invalid type: string "
                         f"{json.dumps(id, ensure_ascii=False)}, expected u64"}

    unreadable_id = unreadable(result["id"])
    assert result["twoTexts"] == unreadable_id
    assert result["oddTexts"] == unreadable(result["tailId"])
    assert result["mixed"] == [unreadable_id, {"error": "This works on a Mac only"}, {
        "error": "invalid args `isError` for command `mcp_reply`: command mcp_reply missing required key isError"}]
    assert program.close() == 0


def refused(name):
    return f"Command {name} not allowed by ACL"


def serve_names(server):
    """The names a page of another origin tries, at /names."""
    server.routes["/names"] = lambda handler, query: handler.send_body(200, "application/json",
                                                                       json.dumps(ALLOWED_NAMES).encode())


def test_calls_carried_as_requests_from_another_origin_are_refused_every_name(server, launch):
    serve_names(server)
    server.root_page = "to_other_requests.html"
    program = launch()
    result = server.wait_report(lambda r: r.get("page") == "top")
    assert result["origin"] != server.origin
    assert result["invoked"] == {name: {"error": refused(name)} for name in ALLOWED_NAMES}
    assert result["byHand"] == {name: {"answer": "e" + json.dumps(refused(name))} for name in ALLOWED_NAMES}
    assert program.close() == 0


def test_a_frame_of_another_origin_is_refused_every_name_by_the_bridge_scheme(server, launch):
    serve_names(server)
    server.root_page = "with_frame_requests.html"
    program = launch()
    result = server.wait_report(lambda r: r.get("page") == "frame")
    assert result["bridge"] == "undefined"
    # Refused before anything ran: the window operations too.
    assert result["byHand"] == {name: {"answer": "e" + json.dumps(refused(name))} for name in ALLOWED_NAMES}
    assert program.close() == 0
