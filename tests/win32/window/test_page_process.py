"""The web view's processes failing, through the stand-in runtime: a page process gone reloads the
front end, once the runtime's handler has returned, and the program runs on; other processes and a page
that stops answering leave the page as it is; the browser process gone ends it with the fatal error."""

import pytest

from conftest import FRONT_END
from test_bridge import MAC_ONLY, call

BROWSER_PROCESS_EXITED = 0
RENDER_PROCESS_EXITED = 1
RENDER_PROCESS_UNRESPONSIVE = 2
FRAME_RENDER_PROCESS_EXITED = 3
UTILITY_PROCESS_EXITED = 4
SANDBOX_HELPER_PROCESS_EXITED = 5
GPU_PROCESS_EXITED = 6
UNKNOWN_PROCESS_EXITED = 9
# How often the front end is loaded again after lost page processes with no load going through between.
RELOADS_BEFORE_A_LOAD = 3


def settled(run):
    """A call through the bridge and back: the program's main thread has done what it queued before."""
    assert call(run, FRONT_END, "claude_add", call_id=900 + run.runtime.count("post")) == MAC_ONLY


def documents(run, count):
    return run.runtime.wait(lambda e: e["event"] == "document" and run.runtime.count("document") >= count,
                            what=f"document {count}")


def test_a_crashed_page_process_loads_the_front_end_again(launch):
    run = launch()
    run.loaded()
    run.runtime.do("navigate", uri=FRONT_END + "work/42", user=True)
    run.runtime.do("fail", kind=RENDER_PROCESS_EXITED)
    run.runtime.wait(lambda e: e["event"] == "document" and e["uri"] == FRONT_END and
                     run.runtime.count("document") == 3, what="the front end's document again")
    # The new document has the bridge, and calls are answered as before.
    assert "window.quillory" in run.runtime.events("document")[-1]["scripts"][0]
    assert run.process.poll() is None
    assert run.close() == 0


def test_a_callback_raised_while_the_page_is_gone_is_dropped_and_the_new_page_is_answered(launch, downloads):
    run = launch()
    run.loaded()
    started = run.runtime.do("download", uri=FRONT_END + "files/late.txt", path="C:\\elsewhere\\late.txt")
    run.runtime.wait_for("download", download=started["download"])
    run.runtime.do("hold", on=True)
    run.runtime.do("fail", kind=RENDER_PROCESS_EXITED)
    # The runtime's error page has come and gone: it is no page of the program's.
    run.runtime.wait_for("error_page")
    settled(run)
    assert run.runtime.count("host_navigate") == 2
    # Its toast is raised with no page to take it.
    run.runtime.do("end_download", download=started["download"], how="completed")
    run.runtime.do("hold", on=False)
    documents(run, 2)
    # Had the toast been kept, it would have reached the page before this answer.
    assert call(run, FRONT_END, "claude_add") == MAC_ONLY
    assert [e for e in run.runtime.events("script") if "quilloryToast" in e["text"]] == []
    assert (downloads / "late.txt").exists()
    assert run.close() == 0


def test_reloads_stop_while_no_load_goes_through_and_start_again_after_one(launch):
    run = launch()
    run.loaded()
    run.runtime.do("hold", on=True)
    for _ in range(RELOADS_BEFORE_A_LOAD + 2):
        run.runtime.do("fail", kind=RENDER_PROCESS_EXITED)
    settled(run)
    assert run.runtime.count("host_navigate") == 1 + RELOADS_BEFORE_A_LOAD
    run.runtime.do("hold", on=False)
    documents(run, 1 + RELOADS_BEFORE_A_LOAD)
    run.runtime.do("fail", kind=RENDER_PROCESS_EXITED)
    documents(run, 2 + RELOADS_BEFORE_A_LOAD)
    assert run.runtime.events("document")[-1]["uri"] == FRONT_END
    assert run.close() == 0


def test_a_page_that_takes_its_process_down_as_it_loads_is_reloaded_only_so_often(launch):
    run = launch()
    run.loaded()
    run.runtime.do("crash_loads", on=True)
    run.runtime.do("fail", kind=RENDER_PROCESS_EXITED)
    # Each reload fails as it loads: none of them counts as a load that went through.
    run.runtime.wait(lambda e: run.runtime.count("load_crashed") >= RELOADS_BEFORE_A_LOAD, what="the reloads")
    settled(run)
    assert run.runtime.count("host_navigate") == 1 + RELOADS_BEFORE_A_LOAD
    assert run.runtime.count("load_crashed") == RELOADS_BEFORE_A_LOAD
    # Nothing is sent to the error page meanwhile.
    started = run.runtime.do("download", uri=FRONT_END + "files/a.txt", path="C:\\elsewhere\\a.txt")
    run.runtime.do("end_download", download=started["download"], how="cancelled")
    settled(run)
    assert [e for e in run.runtime.events("script") if "quilloryToast" in e["text"]] == []
    assert run.close() == 0


@pytest.mark.parametrize("kind", [RENDER_PROCESS_UNRESPONSIVE, FRAME_RENDER_PROCESS_EXITED, UTILITY_PROCESS_EXITED,
                                  SANDBOX_HELPER_PROCESS_EXITED, GPU_PROCESS_EXITED, UNKNOWN_PROCESS_EXITED])
def test_another_process_failing_or_a_page_not_answering_leaves_the_page_and_its_work_as_they_are(launch, kind):
    run = launch()
    run.loaded()
    run.runtime.do("fail", kind=kind)
    settled(run)
    assert run.runtime.count("host_navigate") == 1 and run.runtime.count("reload") == 0
    # The page still takes what is raised for it.
    started = run.runtime.do("download", uri=FRONT_END + "files/a.txt", path="C:\\elsewhere\\a.txt")
    run.runtime.do("end_download", download=started["download"], how="cancelled")
    run.runtime.wait_for("script", text="window.quilloryToast&&window.quilloryToast(\"The download did not finish\")")
    assert run.process.poll() is None
    assert run.close() == 0


def test_the_browser_process_gone_ends_the_program_with_the_fatal_error_and_101(launch):
    run = launch()
    run.loaded()
    run.runtime.do("fail", kind=BROWSER_PROCESS_EXITED)
    assert run.wait() == 101
    assert "error while running Quillory: the WebView2 browser process ended" in run.output()


def test_a_runtime_that_cannot_make_the_web_view_ends_the_program_with_the_fatal_error(launch):
    for failing in ["environment", "controller"]:
        run = launch(QUILLORY_STAND_IN_FAIL=failing)
        assert run.wait() == 101, failing
        assert "Failed to setup app: " in run.output(), failing
