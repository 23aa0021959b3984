"""Downloads in the real window: saved in the Downloads folder under their own name, and the toast."""

import urllib.parse

from conftest import Gate, wait_until


def serve_attachment(server, path, name, body):
    quoted = urllib.parse.quote(name)
    server.routes[path] = lambda handler, query: handler.send_body(
        200, "application/octet-stream", body, {"Content-Disposition": f"attachment; filename*=UTF-8''{quoted}"})


def open_downloads_page(server, *paths, hooks="all"):
    query = urllib.parse.urlencode([("hooks", hooks)] + [("get", path) for path in paths])
    server.routes["/"] = lambda handler, query_args: handler.send_body(
        302, "text/plain", b"", {"Location": "/downloads.html?" + query})


def test_an_attachment_lands_in_downloads_under_its_name_and_the_page_is_told(server, launch, home):
    name = 'Überblick "draft" \\ 1.txt'
    serve_attachment(server, "/files/export", name, b"hello downloads")
    open_downloads_page(server, "/files/export")
    program = launch()
    toast = server.wait_report(lambda r: "toast" in r)["toast"]
    saved = list((home / "Downloads").iterdir())
    assert len(saved) == 1 and saved[0].read_bytes() == b"hello downloads"
    # The name arrives in the page exactly as the file was saved.
    assert toast == "Saved to Downloads: " + saved[0].name
    assert "Überblick" in saved[0].name
    assert program.close() == 0


def test_a_download_that_breaks_off_says_it_did_not_finish(server, launch):
    def broken(handler, query):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", "attachment; filename=big.bin")
        handler.send_header("Content-Length", "10000000")
        handler.end_headers()
        handler.wfile.write(b"only a little")
        handler.wfile.flush()
        handler.close_connection = True
        handler.connection.shutdown(2)

    server.routes["/files/broken"] = broken
    open_downloads_page(server, "/files/broken")
    program = launch()
    assert server.wait_report(lambda r: "toast" in r)["toast"] == "The download did not finish"
    assert program.close() == 0


def test_a_page_without_hooks_runs_on_without_errors_while_downloads_finish(server, launch, home):
    serve_attachment(server, "/files/one", "one.txt", b"1")
    serve_attachment(server, "/files/two", "two.txt", b"2")
    second, done = Gate(server, "download-1"), Gate(server, "downloads-done")
    open_downloads_page(server, "/files/one", "/files/two", hooks="none")
    program = launch()
    downloads = home / "Downloads"
    # The web view reads the first response only once its media engine has started, which takes seconds
    # when that engine's plugin list has to be made first.
    assert wait_until(lambda: any(downloads.iterdir()), timeout=60)
    second.open()
    assert wait_until(lambda: sorted(p.name for p in downloads.iterdir()) == ["one.txt", "two.txt"], timeout=30)
    done.open()
    result = server.wait_report(lambda r: "errors" in r)
    assert result == {"page": "downloads", "errors": [], "hooks": "undefined"}
    assert program.close() == 0


def test_a_name_already_in_downloads_gets_the_next_number_and_the_file_there_is_kept(server, launch, home):
    # Without the numbering WebKitGTK refuses to replace the file and the download fails.
    downloads = home / "Downloads"
    downloads.mkdir(exist_ok=True)
    (downloads / "report.pdf").write_bytes(b"from before")
    serve_attachment(server, "/files/one", "report.pdf", b"first download")
    serve_attachment(server, "/files/two", "report.pdf", b"second download")
    second = Gate(server, "download-1")
    open_downloads_page(server, "/files/one", "/files/two")
    program = launch()
    assert server.wait_report(lambda r: "toast" in r)["toast"] == "Saved to Downloads: report (1).pdf"
    second.open()
    assert server.wait_report(lambda r: r.get("toast") == "Saved to Downloads: report (2).pdf")
    assert (downloads / "report.pdf").read_bytes() == b"from before"
    assert (downloads / "report (1).pdf").read_bytes() == b"first download"
    assert (downloads / "report (2).pdf").read_bytes() == b"second download"
    assert program.close() == 0
