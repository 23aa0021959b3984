#!/usr/bin/env python3
"""A small page server for 127.0.0.1: serves the files of one folder (and of further folders mounted
under a path prefix, or layered on a served folder), lets pages report back with POST /report (a JSON
body), and lets its owner add routes of its own. The run command uses it for the companion console; the end-to-end tests run it
inside the test process."""

import argparse
import http.server
import json
import mimetypes
import pathlib
import sys
import threading
import time
import urllib.parse


class PageServer:
    def __init__(self, root, port=0, substitutions=None):
        self.root = pathlib.Path(root).resolve()
        self.substitutions = dict(substitutions or {})
        self.root_page = "index.html"  # what "/" serves
        self.routes = {}  # path -> function(handler, query)
        self.mounts = {}  # path prefix without slashes at its ends, such as "download/tools" -> folder
        self.layers = {}  # folder -> folders whose files are served as if they were in it
        self.post_routes = {}  # the same for POST, which reads the request body itself
        self.on_report = None
        self._reports = []
        self._changed = threading.Condition()
        self.servers = []
        self.add_port(port)

    @property
    def port(self):
        return self.servers[0].server_address[1]

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def add_port(self, port=0):
        """Serves the same pages on another port, so a page can be of another origin."""
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), _handler_for(self))
        server.daemon_threads = True
        self.servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server.server_address[1]

    def mount(self, prefix, folder):
        """Serves the files of another folder under /PREFIX/."""
        self.mounts[prefix.strip("/")] = pathlib.Path(folder).resolve()

    def add_layer(self, folder, layer):
        """Serves the files of LAYER as if they were in FOLDER, wherever FOLDER is served, after FOLDER's
        own: what a build made for a folder of the checkout, which the build never writes into."""
        self.layers.setdefault(pathlib.Path(folder).resolve(), []).append(pathlib.Path(layer).resolve())

    def find_file(self, folder, name):
        """The file NAME of the folder or of its layers, or None; never one outside them."""
        for candidate in [folder, *self.layers.get(folder, [])]:
            file = (candidate / name).resolve()
            if candidate in file.parents and file.is_file():
                return file
        return None

    def folder_for(self, name):
        """The folder a request's path is served from, and the path's rest within it."""
        for prefix, folder in self.mounts.items():
            if name.startswith(prefix + "/"):
                return folder, name[len(prefix) + 1:]
        return self.root, name

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()

    def reports(self):
        with self._changed:
            return list(self._reports)

    def clear_reports(self):
        with self._changed:
            self._reports.clear()

    def wait_report(self, predicate=lambda report: True, timeout=60.0):
        """The first report the predicate accepts, waiting for it; AssertionError on time-out."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for report in self._reports:
                    if predicate(report):
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no matching report within {timeout} s; got {self._reports!r}")
                self._changed.wait(left)

    def _add_report(self, report):
        with self._changed:
            self._reports.append(report)
            self._changed.notify_all()
        if self.on_report:
            self.on_report(report)


def _handler_for(server):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_POST(self):
            parts = urllib.parse.urlsplit(self.path)
            route = server.post_routes.get(parts.path)
            if route:
                route(self, urllib.parse.parse_qs(parts.query))
                return
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            if parts.path != "/report":
                self.send_text(404, "not found")
                return
            try:
                report = json.loads(body or b"null")
            except ValueError:
                self.send_text(400, "not JSON")
                return
            server._add_report(report)
            self.send_text(204, "")

        def do_GET(self):
            parts = urllib.parse.urlsplit(self.path)
            route = server.routes.get(parts.path)
            if route:
                route(self, urllib.parse.parse_qs(parts.query))
                return
            name = parts.path.lstrip("/") or server.root_page
            root, name = server.folder_for(urllib.parse.unquote(name))
            file = server.find_file(root, name)
            if file is None:
                self.send_text(404, "not found")
                return
            body = file.read_bytes()
            if file.suffix in (".html", ".js"):
                text = body.decode()
                for key, value in server.substitutions.items():
                    text = text.replace("{{" + key + "}}", value)
                body = text.encode()
            kind = mimetypes.guess_type(file.name)[0] or "application/octet-stream"
            if kind in ("text/javascript", "application/javascript"):
                kind = "text/javascript; charset=utf-8"
            elif kind.startswith("text/"):
                kind += "; charset=utf-8"
            self.send_body(200, kind, body)

        def send_body(self, status, kind, body, headers=None):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            for key, value in (headers or {}).items():
                self.send_header(key, value)
            self.end_headers()
            self.wfile.write(body)

        def send_text(self, status, text):
            self.send_body(status, "text/plain; charset=utf-8", text.encode())

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="folder to serve")
    parser.add_argument("--layer", action="append", default=[], metavar="FOLDER",
                        help="also serve the files of FOLDER as if they were in the root")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mount", action="append", default=[], metavar="PREFIX=FOLDER",
                        help="also serve FOLDER under /PREFIX/")
    args = parser.parse_args()
    server = PageServer(args.root, args.port)
    for layer in args.layer:
        server.add_layer(args.root, layer)
    for mount in args.mount:
        prefix, _, folder = mount.partition("=")
        server.mount(prefix, folder)
    # Every report goes to standard output, one JSON line each, for whoever started the server.
    server.on_report = lambda report: print(json.dumps(report), flush=True)
    print(json.dumps({"listening": server.origin}), flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    server.close()


if __name__ == "__main__":
    sys.exit(main())
