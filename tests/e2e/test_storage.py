"""Cookies and site storage outlast a run of the program."""

from conftest import wait_until


def stored_on_disk(home, value):
    """Whether the web view's site storage files hold the value (it writes values as UTF-16)."""
    return any(value.encode("utf-16-le") in contents(path)
               for path in (home / "data").rglob("*.localstorage*"))


def contents(path):
    """The file's bytes, or none when it went between listing and reading, as SQLite's journal does."""
    try:
        return path.read_bytes()
    except (FileNotFoundError, IsADirectoryError):
        return b""


def test_cookies_and_local_storage_are_there_after_a_restart(server, launch, home):
    server.root_page = "storage.html"
    first = launch()
    report = server.wait_report(lambda r: r.get("page") == "storage")
    assert report["found"] == {"cookie": "", "stored": None}
    assert "quillory-e2e=kept" in report["set"]
    # Site storage reaches its file a moment after it is set.
    assert wait_until(lambda: stored_on_disk(home, "kept"), timeout=30)
    assert first.close() == 0

    server.clear_reports()
    second = launch()
    report = server.wait_report(lambda r: r.get("page") == "storage")
    assert report["found"] == {"cookie": "quillory-e2e=kept", "stored": "kept"}
    assert second.close() == 0
