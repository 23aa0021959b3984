#!/usr/bin/env python3
"""A long day's use in one run of the program, in the real window on a virtual screen: 100,000
assistant tool calls answered through the page, 10,000 save_write chunks and 2,000 engine starts.
It measures the program's resident memory after the first thousand of each and at their ends, and
its open file descriptors and threads before and after, and checks that no call was lost or
answered twice. Takes minutes.

Usage: long_day.py E2E_PROGRAM_DIR [CALLS CHUNKS ENGINES]  (the folder tests/e2e/build_program.sh
makes; the counts default to 100000 10000 2000)."""

import concurrent.futures
import http.client
import json
import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "scripts"))
sys.path.insert(0, str(HERE.parent / "window"))
from page_server import PageServer  # noqa: E402
from window_bench import on_virtual_screen  # noqa: E402

CLIENTS = 8
MIB = 1024 * 1024
SAVE_ID = "0123456789abcdef0123456789abcdef"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Measures:
    """Resident memory, descriptors and threads of one process, from /proc."""

    def __init__(self, pid):
        self.pid = pid

    def rss(self):
        return self._status("VmRSS") * 1024

    def threads(self):
        return self._status("Threads")

    def fds(self):
        """Open descriptors, apart from the /proc and /sys files that WebKit's memory monitor opens
        once, on its first look some seconds into the run, and keeps."""
        return len([t for t in self.fd_targets() if not t.startswith(("/proc/", "/sys/"))])

    def fd_targets(self):
        folder = pathlib.Path(f"/proc/{self.pid}/fd")
        targets = []
        for fd in folder.iterdir():
            try:
                targets.append(os.readlink(fd))
            except OSError:
                pass
        return sorted(targets)

    def _status(self, key):
        for line in pathlib.Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
        raise KeyError(key)


def call_tool(port, n):
    """One tools/call on a connection of its own; the text of the answer."""
    body = json.dumps({"jsonrpc": "2.0", "id": n, "method": "tools/call",
                       "params": {"name": "count", "arguments": {"n": n}}})
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    try:
        connection.request("POST", "/mcp", body, {"Content-Type": "application/json",
                                                  "Accept": "application/json, text/event-stream",
                                                  "Mcp-Protocol-Version": "2025-06-18"})
        response = connection.getresponse()
        answer = json.loads(response.read())
    finally:
        connection.close()
    result = answer.get("result") or {}
    if result.get("isError") or answer.get("id") != n:
        return None
    return result["content"][0]["text"]


def calls(port, first, count):
    """Sends the calls from CLIENTS threads; the numbers whose answers were wrong or missing."""
    wrong = []
    with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
        for n, text in zip(range(first, first + count), pool.map(lambda n: call_tool(port, n), range(first, first + count))):
            if text != str(n):
                wrong.append(n)
    return wrong


def settle(measure, baseline, timeout=60):
    """Threads and descriptors once they are back at the baseline, or as they are after the time-out."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = (measure.fds(), measure.threads())
        if now[0] <= baseline[0] and now[1] <= baseline[1]:
            return now
        time.sleep(0.2)
    return measure.fds(), measure.threads()


def main():
    on_virtual_screen()
    program_dir = pathlib.Path(sys.argv[1]).resolve()
    total_calls, total_chunks, total_engines = (int(v) for v in (sys.argv[2:5] or [100000, 10000, 2000]))
    port = int((program_dir / "port").read_text())
    bridge_port = free_port()
    server = PageServer(HERE / "pages", port)
    server.root_page = "long_day.html"
    gates = {}
    marks = {}

    def gate(name):
        gates[name] = False
        server.routes[f"/gate/{name}"] = lambda handler, query: handler.send_text(200, "open" if gates[name] else "shut")

    for name in ("mcp-done", "saves", "saves-on", "engines", "engines-on", "count"):
        gate(name)

    def open_gate(name):
        gates[name] = True

    def page_phase(name):
        """Lets the page run a phase, measuring once it reports its first thousand and at its end."""
        started = time.monotonic()
        open_gate(name)
        wait_for(f"{name}-mark", 3600)
        marks[f"{name} 1000"] = measure.rss()
        open_gate(f"{name}-on")
        result = wait_for(name, 3600)
        marks[f"{name} end"] = measure.rss()
        return result, time.monotonic() - started

    with tempfile.TemporaryDirectory() as folder:
        home = pathlib.Path(folder)
        target = home / "day.txt"
        data = home / "data" / "dev.quillory.desktop"
        data.mkdir(parents=True)
        # The place the page saves to, as an earlier pick would have left it.
        (data / "save-places.json").write_text(json.dumps({SAVE_ID: {"at": 1, "path": str(target), "wrote": 0}}))
        config = {"port": bridge_port, "save": SAVE_ID, "chunks": total_chunks, "engines": total_engines}
        server.routes["/config"] = lambda handler, query: handler.send_body(200, "application/json", json.dumps(config).encode())
        env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"))
        program = subprocess.Popen([str(program_dir / "quillory")], env=env)
        measure = Measures(program.pid)

        def wait_for(event, timeout):
            """The page's report of that event; fails as soon as the program has ended."""
            deadline = time.monotonic() + timeout
            while True:
                try:
                    return server.wait_report(lambda r: r.get("event") == event, timeout=1)
                except AssertionError:
                    if program.poll() is not None:
                        raise SystemExit(f"the program ended with {program.returncode} while waiting for {event}")
                    if time.monotonic() > deadline:
                        raise
        try:
            wait_for("ready", 60)
            baseline = (measure.fds(), measure.threads())
            baseline_targets = measure.fd_targets()
            marks["start"] = measure.rss()

            started = time.monotonic()
            wrong = calls(bridge_port, 0, 1000)
            marks["calls 1000"] = measure.rss()
            wrong += calls(bridge_port, 1000, total_calls - 1000)
            marks["calls end"] = measure.rss()
            calls_time = time.monotonic() - started
            open_gate("mcp-done")
            page_calls = wait_for("mcp", 60)

            saves, saves_time = page_phase("saves")
            engines, engines_time = page_phase("engines")

            after = settle(measure, baseline)
            after_targets = measure.fd_targets()
            marks["end"] = measure.rss()
            open_gate("count")
            count = wait_for("count", 60)
        finally:
            program.kill()
            program.wait()
            server.close()
        last_file = total_chunks // 10 - 1
        expected = b"".join(f"{last_file}:{n};".ljust(3072, ".").encode() for n in range(10))
        saved_whole = target.read_bytes() == expected if target.exists() else False

    def growth(kind):
        """How much memory grew from the first thousand to the phase's end and to the run's end."""
        return (f"memory after the first 1000 grew {(marks[kind + ' end'] - marks[kind + ' 1000']) / MIB:.1f} MiB to "
                f"the phase's end, {(marks['end'] - marks[kind + ' 1000']) / MIB:.1f} MiB to the run's end")

    print("resident memory (MiB): " + ", ".join(f"{name} {value / MIB:.1f}" for name, value in marks.items()))
    print(f"tool calls: {total_calls} in {calls_time:.0f} s, {len(wrong)} wrong or missing answers; the page was "
          f"handed {page_calls['handed']} calls, {page_calls['repeats']} twice, {page_calls['replyErrors']} replies "
          f"refused; {growth('calls')}")
    print(f"save chunks: {saves['written']} in {saves_time:.0f} s, {len(saves['errors'])} refused, last file whole: "
          f"{saved_whole}; {growth('saves')}")
    print(f"engine starts: {engines['started']} in {engines_time:.0f} s, {len(engines['errors'])} refused, "
          f"{count['whole']} with one check line and one done, {count['strays']} stray payloads; {growth('engines')}")
    print(f"file descriptors (without the memory monitor's) {baseline[0]} before, {after[0]} after; threads {baseline[1]} before, {after[1]} after")
    left_open = [t for t in after_targets if t not in baseline_targets]
    if left_open:
        print("descriptors opened since the start and still open:", left_open)
    ok = (not wrong and page_calls["handed"] == total_calls and page_calls["repeats"] == 0
          and page_calls["replyErrors"] == 0 and not saves["errors"] and saved_whole
          and count["whole"] == total_engines and count["strays"] == 0 and not engines["errors"]
          and all(marks["end"] - marks[f"{kind} 1000"] < 20 * MIB for kind in ("calls", "saves", "engines"))
          and after[0] <= baseline[0] and after[1] <= baseline[1])
    print("holds" if ok else "DOES NOT HOLD")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
