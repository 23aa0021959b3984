"""Downloads as WebView2 runs them, through the stand-in runtime: a pause or an interruption the runtime
can resume from is no end, the end is told once, and a name already in Downloads is not replaced."""

import pytest

from conftest import FRONT_END
from test_bridge import MAC_ONLY, call
from test_rules import DOWNLOADS_FOLDER, toast


def toasts(run):
    return [e["text"] for e in run.runtime.events("script") if "quilloryToast" in e["text"]]


# The steps after the start, and the one toast they give.
@pytest.mark.parametrize("steps, told", [
    (["paused", "resumed", "completed"], "Saved to Downloads: big.bin"),
    (["paused", "resumed", "paused", "resumed", "completed"], "Saved to Downloads: big.bin"),
    (["broken_off", "resumed", "completed"], "Saved to Downloads: big.bin"),
    (["paused", "cancelled"], "The download did not finish"),
    (["broken_off", "resumed", "interrupted"], "The download did not finish"),
])
def test_a_download_that_pauses_or_breaks_off_and_goes_on_is_told_of_once_at_its_end(launch, downloads, steps, told):
    run = launch()
    run.loaded()
    started = run.runtime.do("download", uri=FRONT_END + "files/big.bin", path="C:\\elsewhere\\big.bin",
                             content="all of it")
    run.runtime.wait_for("download", download=started["download"])
    for step in steps[:-1]:
        run.runtime.do("end_download", download=started["download"], how=step)
    # A toast raised meanwhile would have reached the page before this answer.
    assert call(run, FRONT_END, "claude_add") == MAC_ONLY
    assert toasts(run) == []
    ended = run.runtime.do("end_download", download=started["download"], how=steps[-1])
    assert ended["can_resume"] is False
    run.runtime.wait_for("script", text=toast(told))
    assert run.close() == 0
    assert toasts(run) == [toast(told)]
    # The runtime keeps the download: the program's handler went with its end.
    assert run.runtime.events("closing")[-1]["registered"] == []
    if told.startswith("Saved"):
        assert (downloads / "big.bin").read_bytes() == b"all of it"


def test_a_name_already_in_downloads_gets_the_next_number_and_the_file_there_is_kept(launch, downloads):
    (downloads / "report.pdf").write_bytes(b"the first one")
    (downloads / "report (1).pdf").write_bytes(b"the second one")
    run = launch()
    run.loaded()
    started = run.runtime.do("download", uri=FRONT_END + "files/export", path="C:\\elsewhere\\report.pdf",
                             content="the third one")
    decided = run.runtime.wait_for("download", download=started["download"])
    assert decided["path"] == DOWNLOADS_FOLDER + "report (2).pdf"
    run.runtime.do("end_download", download=started["download"], how="completed")
    run.runtime.wait_for("script", text=toast("Saved to Downloads: report (2).pdf"))
    assert run.runtime.events("download_written")[-1]["replaced"] is False
    assert (downloads / "report.pdf").read_bytes() == b"the first one"
    assert (downloads / "report (1).pdf").read_bytes() == b"the second one"
    assert (downloads / "report (2).pdf").read_bytes() == b"the third one"
    assert run.close() == 0


def test_two_downloads_of_one_name_at_once_get_two_files(launch, downloads):
    run = launch()
    run.loaded()
    ids = [run.runtime.do("download", uri=FRONT_END + "files/clip.mp4", path="C:\\elsewhere\\clip.mp4",
                          content=f"clip {n}")["download"] for n in (1, 2)]
    paths = [run.runtime.wait_for("download", download=d)["path"] for d in ids]
    assert paths == [DOWNLOADS_FOLDER + "clip.mp4", DOWNLOADS_FOLDER + "clip (1).mp4"]
    for download in reversed(ids):
        run.runtime.do("end_download", download=download, how="completed")
    run.runtime.wait_for("script", text=toast("Saved to Downloads: clip.mp4"))
    assert (downloads / "clip.mp4").read_bytes() == b"clip 1"
    assert (downloads / "clip (1).mp4").read_bytes() == b"clip 2"
    assert run.close() == 0
