#!/usr/bin/env python3
"""Window benchmarks, run on a virtual screen when there is no display:

- start-up: process start to the first page's load event, for Quillory and for a bare WebKitGTK
  window loading the same small page, alternating, several runs each; prints both medians and the ratio;
- command round trip page -> native -> page for a main-thread command (claude_add), 10,000 calls,
  median and p99 as the page measures them (over batches of ten: the page's clock has 1 ms steps);
- a 4 MiB Base64 answer over the bridge (bridge_transfer), median and p99, and the rate.

Usage: window_bench.py E2E_PROGRAM_DIR BENCH_BUILD_DIR  (the first is what tests/e2e/build_program.sh
makes; the second holds bare_webview and bridge_transfer)."""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "scripts"))
from page_server import PageServer  # noqa: E402

RUNS = 7


def start(command, home):
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"))
    return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_once(server, command, mode="none", wait_for="loaded", timeout=120):
    server.clear_reports()
    server.routes["/mode"] = lambda handler, query: handler.send_text(200, mode)
    with tempfile.TemporaryDirectory() as home:
        started = time.monotonic()
        process = start(command, pathlib.Path(home))
        try:
            server.wait_report(lambda r: r.get("event") == "loaded", timeout=30)
            elapsed = time.monotonic() - started
            report = server.wait_report(lambda r: r.get("event") == wait_for, timeout=timeout)
        finally:
            process.kill()
            process.wait()
    return elapsed, report


def on_virtual_screen():
    """Runs this script again on a virtual screen with its own session bus, unless there is a display."""
    if not os.environ.get("DISPLAY"):
        os.environ.update(GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
        os.execvp("dbus-run-session", ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1920x1200x24",
                                       sys.executable, *sys.argv])


def main():
    on_virtual_screen()
    program_dir, bench_dir = (pathlib.Path(arg).resolve() for arg in sys.argv[1:3])
    port = int((program_dir / "port").read_text())
    server = PageServer(HERE / "pages", port)
    server.root_page = "bench.html"
    url = server.origin + "/"
    quillory = [str(program_dir / "quillory")]
    bare = [str(bench_dir / "bare_webview"), url]

    run_once(server, quillory)  # warm the disk caches for both
    run_once(server, bare)
    ours, peer = [], []
    for _ in range(RUNS):
        ours.append(run_once(server, quillory)[0])
        peer.append(run_once(server, bare)[0])
    ours_median, peer_median = statistics.median(ours), statistics.median(peer)
    print(f"start-up to first load, median of {RUNS}: quillory {ours_median * 1000:.0f} ms, "
          f"bare WebKitGTK window {peer_median * 1000:.0f} ms, ratio {ours_median / peer_median:.2f}")

    _, trips = run_once(server, quillory, "round-trips", "round-trips")
    print(f"claude_add round trip over {trips['count']} calls (timed in batches of 10): "
          f"median {trips['median'] * 1000:.0f} us, p99 {trips['p99'] * 1000:.0f} us, mean {trips['mean'] * 1000:.0f} us")

    _, moved = run_once(server, [str(bench_dir / "bridge_transfer"), url], "transfers", "transfers")
    rate = moved["size"] / (moved["median"] / 1000) / 1e6
    print(f"4 MiB Base64 answer over the bridge, {moved['count']} calls: median {moved['median']:.1f} ms, "
          f"p99 {moved['p99']:.1f} ms ({rate:.0f} MB/s)")
    server.close()


if __name__ == "__main__":
    main()
