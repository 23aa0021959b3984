"""The web view's processes failing, through the stand-in runtime: a page process gone reloads the
front end and the program runs on; the browser process gone ends it with the fatal error."""

from conftest import FRONT_END

RENDER_PROCESS_EXITED = 1
BROWSER_PROCESS_EXITED = 0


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
