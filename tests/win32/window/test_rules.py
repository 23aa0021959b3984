"""The window's three rules through the stand-in runtime: navigations (the Figma sign-in address goes
to the system browser, everything else loads), new windows (none opens), downloads (into Downloads,
with the toast when they end)."""

import json

import pytest

from conftest import FRONT_END, USER_FOLDER, wait_until

SIGN_IN = "https://www.figma.com/oauth"


# The address, and what the browser is given for it: nothing when it loads in the window.
@pytest.mark.parametrize("address, handed_off", [
    (SIGN_IN + "?x=1&state=abc", SIGN_IN + "?x=1&state=abc"),
    (SIGN_IN, SIGN_IN),
    (SIGN_IN + "#top", SIGN_IN + "#top"),
    ("https://WWW.Figma.com/oauth?x", SIGN_IN + "?x"),  # as parsed, with the host in lower case
    (SIGN_IN + "/", None),
    (SIGN_IN + "/more", None),
    ("http://www.figma.com/oauth", None),
    ("https://www.figma.com/OAuth", None),
    ("https://figma.com/oauth", None),
    ("https://elsewhere.example/oauth", None),
])
def test_only_the_figma_sign_in_address_goes_to_the_browser(launch, address, handed_off):
    run = launch()
    run.loaded()
    assert run.runtime.do("navigate", uri=address, user=True)["cancelled"] is (handed_off is not None)
    source = run.runtime.do("state")["source"]
    assert source == (FRONT_END if handed_off else address)
    # A hand-off last of all, so that one the address above made would most likely be on record by
    # the time this one is. Each hand-off is a process of its own: they record in either order.
    last = SIGN_IN + "?last"
    run.runtime.do("navigate", uri=last, user=False)
    assert wait_until(lambda: last in run.browser_addresses())
    expected = sorted([handed_off, last] if handed_off else [last])
    assert wait_until(lambda: sorted(run.browser_addresses()) == expected), run.browser_addresses()
    assert run.close() == 0


@pytest.mark.parametrize("address, user_initiated", [
    ("https://app.quillory.example/other", True),  # a link with a target
    ("https://elsewhere.example/", False),  # window.open from a script
    (SIGN_IN + "?x=1", True),
])
def test_requests_for_new_windows_are_handled_and_open_nothing(launch, address, user_initiated):
    run = launch()
    run.loaded()
    run.runtime.do("new_window", uri=address, user=user_initiated)
    decided = run.runtime.wait_for("new_window", uri=address)
    assert decided["handled"] is True and decided["popup"] is False and decided["host_window"] is False
    assert run.runtime.do("state")["source"] == FRONT_END
    assert run.browser_addresses() == []
    assert run.close() == 0


def toast(text):
    return "window.quilloryToast&&window.quilloryToast(" + json.dumps(text, ensure_ascii=False) + ")"


DOWNLOADS_FOLDER = USER_FOLDER + "\\Downloads\\"


@pytest.mark.parametrize("proposed, address, name", [
    ("C:\\elsewhere\\report.pdf", FRONT_END + "files/export", "report.pdf"),
    ("C:\\elsewhere\\Überblick 'draft' #1.txt", FRONT_END + "files/export", "Überblick 'draft' #1.txt"),
    ("C:\\elsewhere\\", FRONT_END + "files/na%20me.bin?x=1", "na%20me.bin"),
    ("", "blob:https://app.quillory.example/2f1c", "Quillory export"),
    ("", "data:text/plain,hello", "Quillory export"),
])
def test_a_download_lands_in_downloads_under_the_rules_name_and_the_page_gets_the_toast(
        launch, downloads, proposed, address, name):
    run = launch()
    run.loaded()
    started = run.runtime.do("download", uri=address, path=proposed, content="hello downloads")
    decided = run.runtime.wait_for("download", download=started["download"])
    assert decided["path"] == DOWNLOADS_FOLDER + name and decided["cancelled"] is False
    run.runtime.do("end_download", download=started["download"], how="completed")
    assert (downloads / name).read_bytes() == b"hello downloads"
    run.runtime.wait_for("script", text=toast("Saved to Downloads: " + name))
    assert run.close() == 0


@pytest.mark.parametrize("how", ["interrupted", "cancelled"])
def test_a_download_that_does_not_finish_says_so(launch, downloads, how):
    run = launch()
    run.loaded()
    started = run.runtime.do("download", uri=FRONT_END + "files/big.bin", path="C:\\elsewhere\\big.bin")
    run.runtime.wait_for("download", download=started["download"])
    run.runtime.do("end_download", download=started["download"], how=how)
    run.runtime.wait_for("script", text=toast("The download did not finish"))
    assert list(downloads.iterdir()) == []
    assert run.close() == 0


def test_toasts_reach_the_page_in_the_order_the_downloads_ended(launch, downloads):
    run = launch()
    run.loaded()
    names = ["one.txt", "two.txt", "three.txt"]
    ids = [run.runtime.do("download", uri=FRONT_END + name, path="C:\\elsewhere\\" + name)["download"]
           for name in names]
    for download in reversed(ids):
        run.runtime.do("end_download", download=download, how="completed")
    run.runtime.wait_for("script", text=toast("Saved to Downloads: one.txt"))
    toasts = [e["text"] for e in run.runtime.events("script") if "quilloryToast" in e["text"]]
    assert toasts == [toast("Saved to Downloads: " + name) for name in reversed(names)]
    assert run.close() == 0


def test_without_a_downloads_folder_a_download_goes_where_the_web_view_proposed(launch, downloads):
    # The prefix's Downloads links to this folder: without it the program resolves no Downloads folder.
    downloads.rmdir()
    try:
        run = launch()
        run.loaded()
        proposed = "C:\\elsewhere\\report.pdf"
        started = run.runtime.do("download", uri=FRONT_END + "files/export", path=proposed, content="kept")
        decided = run.runtime.wait_for("download", download=started["download"])
        assert decided["path"] == proposed and decided["cancelled"] is False
        run.runtime.do("end_download", download=started["download"], how="completed")
        run.runtime.wait_for("script", text=toast("Saved to Downloads: report.pdf"))
        assert run.close() == 0
    finally:
        downloads.mkdir()
