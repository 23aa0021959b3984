"""The tool kit in the real window: a whole download of the demonstration pack from the front-end
origin, with its progress reaching the page, then the kit removed."""

from conftest import TOOL_PACK_SIZE, Gate


def test_the_demonstration_pack_downloads_with_progress_installs_and_is_removed(server, launch, home):
    checked = Gate(server, "checked")
    server.root_page = "tools.html"
    tools = home / "data" / "dev.quillory.desktop" / "tools"
    (tools / "clipping-1").mkdir(parents=True)
    program = launch()
    program.window()
    done = server.wait_report(lambda r: r.get("page") == "tools" and "reports" in r, timeout=60)

    status = {"id": "clip", "room": 432138817, "size": TOOL_PACK_SIZE}
    assert done["before"] == {"answer": {**status, "busy": False, "have": False}}
    assert done["get"]["answer"]["have"] is False
    *progress, end = done["reports"]
    assert end == {"error": None, "have": True, "id": "clip"}
    # At least one report per piece, never going back, the last one the whole pack.
    assert len(progress) >= 12
    got = [report["got"] for report in progress]
    assert got == sorted(got) and got[-1] == TOOL_PACK_SIZE
    assert all(report["size"] == TOOL_PACK_SIZE and report["id"] == "clip" for report in progress)
    assert done["after"] == {"answer": {**status, "busy": False, "have": True}}

    kit = tools / "clipping-2"
    for name in ("bin/ffmpeg", "python/bin/python3", "speech/whisper-cli"):
        assert (kit / name).is_file()
    assert sorted(entry.name for entry in tools.iterdir()) == ["clipping-2"]
    checked.open()

    removed = server.wait_report(lambda r: "removed" in r)["removed"]
    assert removed == {"answer": {**status, "busy": False, "have": False}}
    assert not kit.exists()
    assert program.close() == 0
