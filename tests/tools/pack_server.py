#!/usr/bin/env python3
"""A loopback HTTP server for tool pack tests.

Serves the files of ROOT under "/download/tools/". A file NAME.mode beside a piece changes how it is
sent: "slow SECONDS" sends 1 KiB every SECONDS, "chunked" sends it without a length, "endless" sends
it without a length and then never ends, adding 1 KiB every 10 ms (fast enough for curl's speed
limit) until the client goes, "stall" sends the first half at once and the rest never, holding the
connection until the client goes. Missing pieces answer 404. Every request path is appended to
ROOT/requests.log, and again to ROOT/ends.log just before the last bytes of a slow piece go out.
Prints the port, then serves.
"""

import http.server
import os
import sys
import threading
import time

ROOT = sys.argv[1]
PREFIX = "/download/tools/"
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def note(self, log_name):
        with LOG_LOCK, open(os.path.join(ROOT, log_name), "a") as log:
            log.write(self.path + "\n")

    def do_GET(self):
        self.note("requests.log")
        name = self.path[len(PREFIX):] if self.path.startswith(PREFIX) else ""
        path = os.path.join(ROOT, name)
        if not name or "/" in name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as piece:
            body = piece.read()
        mode = ""
        if os.path.isfile(path + ".mode"):
            with open(path + ".mode") as mode_file:
                mode = mode_file.read().split()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        try:
            if mode and mode[0] in ("chunked", "endless"):
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for start in range(0, len(body), 1 << 20):
                    part = body[start:start + (1 << 20)]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                while mode[0] == "endless":
                    self.wfile.write(b"400\r\n%s\r\n" % (b"e" * 1024))
                    self.wfile.flush()
                    time.sleep(0.01)
                self.wfile.write(b"0\r\n\r\n")
                return
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if mode and mode[0] == "stall":
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.rfile.read(1)  # returns once the client has closed
            elif mode and mode[0] == "slow":
                delay = float(mode[1])
                for start in range(0, len(body), 1024):
                    if start + 1024 >= len(body):
                        self.note("ends.log")
                    self.wfile.write(body[start:start + 1024])
                    self.wfile.flush()
                    time.sleep(delay)
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
