"""The tool kit in the real window: a whole download of the demonstration pack from the front-end
origin, with its progress reaching the page, then the kit removed."""

import pytest

from conftest import TOOL_PACK_SIZE, Gate, xdotool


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


@pytest.mark.x11
def test_the_console_panel_shows_the_download_on_its_progress_bar(server, console, launch, home):
    console("tools_console_driver.js")
    program = launch()
    window = program.window()

    def shown(condition):
        return server.wait_report(lambda r: "toolKit" in r and condition(r["toolKit"]), timeout=60)["toolKit"]

    def press(name):
        # Where the button is now: an earlier line of text may have moved it.
        latest = [r["toolKit"] for r in server.reports() if "toolKit" in r][-1]
        spot = latest["buttons"][name]
        xdotool("mousemove", "--window", window, str(spot["x"]), str(spot["y"]), "click", "1")

    shown(lambda view: view["state"].startswith("Kit not installed"))
    xdotool("windowactivate", "--sync", window)
    press("tools-get")
    # The bar moves as the pieces come in and ends full, and the end report is shown.
    partway = shown(lambda view: 0 < view["bar"]["value"] < TOOL_PACK_SIZE)
    assert partway["bar"]["max"] == TOOL_PACK_SIZE
    full = shown(lambda view: "download finished: kit installed" in view["log"])
    assert full["bar"] == {"value": TOOL_PACK_SIZE, "max": TOOL_PACK_SIZE}
    shown(lambda view: view["state"].startswith("Kit installed"))
    assert (home / "data/dev.quillory.desktop/tools/clipping-2/bin/ffmpeg").is_file()

    # Only what the panel shows after the press counts: a report from the download itself also says
    # "Kit not installed" beside the finished log line.
    earlier = {id(report) for report in server.reports()}
    press("tools-remove")
    server.wait_report(
        lambda r: id(r) not in earlier and "toolKit" in r and r["toolKit"]["state"].startswith("Kit not installed"),
        timeout=60,
    )
    assert not (home / "data/dev.quillory.desktop/tools/clipping-2").exists()
    assert program.close() == 0
