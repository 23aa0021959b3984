"""Cookies and site storage outlast a run of the program."""

import time


def test_cookies_and_local_storage_are_there_after_a_restart(server, launch):
    server.root_page = "storage.html"
    first = launch()
    report = server.wait_report(lambda r: r.get("page") == "storage")
    assert report["found"] == {"cookie": "", "stored": None}
    assert "quillory-e2e=kept" in report["set"]
    time.sleep(1)  # site storage is written a moment after it is set
    assert first.close() == 0

    server.clear_reports()
    second = launch()
    report = server.wait_report(lambda r: r.get("page") == "storage")
    assert report["found"] == {"cookie": "quillory-e2e=kept", "stored": "kept"}
    assert second.close() == 0
