#!/usr/bin/env python3
"""Large transfers between the page and the native side, in the real window, on a virtual screen when
there is no display. A 300 MB file each way, three ways, alternating over a few rounds:

- the real commands in Quillory: clip_read of a job folder's file in 3 MiB chunks into a Blob (each
  chunk decoded with Uint8Array.fromBase64 into a Blob of its own, joined at the end), and
  save_write of the same amount from bytes in the page (encoded there with Uint8Array.toBase64);
- the bare bridge: the probe program bridge_transfer, whose only command takes or answers one 4 MiB
  text per call over the same page bridge (rates count the 3 MiB of file bytes such a text carries);
- the peer: fetch() of the file from the loopback page server, and a fetch() upload to it.

Prints the medians in MB/s (1 MB = 10^6 bytes), clip_read and save_write against fetch() (goals: at
least 0.9 for clip_read, 0.7 for save_write) and against the probe, and how much of each command's
time the page spent decoding or encoding.

Usage: transport_bench.py E2E_PROGRAM_DIR BENCH_BUILD_DIR [ROUNDS]  (as window_bench.py)"""

import json
import os
import pathlib
import statistics
import sys
import tempfile

from window_bench import HERE, PageServer, on_virtual_screen, start

SIZE = 300_000_000
JOB, FILE = "bench-job", "media.mp4"
SAVE_ID = "0123456789abcdef0123456789abcdef"


def send_file(path):
    def route(handler, query):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(path.stat().st_size))
        handler.end_headers()
        with path.open("rb") as f:
            while piece := f.read(1 << 20):
                handler.wfile.write(piece)
    return route


def take_upload(handler, query):
    left = int(handler.headers.get("Content-Length") or 0)
    total = 0
    while left > 0:
        piece = handler.rfile.read(min(left, 1 << 20))
        if not piece:
            break
        total += len(piece)
        left -= len(piece)
    handler.send_text(200, str(total))


def page_bytes(size):
    """What the page sends: byte i is i % 251 (see sourceBytes in transport.html)."""
    return (bytes(range(251)) * (size // 251 + 1))[:size]


def run(server, command, home, mode):
    server.clear_reports()
    setup = {"mode": mode, "job": JOB, "file": FILE, "size": SIZE, "save": SAVE_ID}
    server.routes["/setup"] = lambda handler, query: handler.send_body(200, "application/json",
                                                                       json.dumps(setup).encode())
    process = start(command, home)
    try:
        report = server.wait_report(lambda r: r.get("event") == "done", timeout=600)
    finally:
        process.kill()
        process.wait()
    if "error" in report:
        raise SystemExit(f"{mode}: {report['error']}")
    return report


def rate(ms):
    return SIZE / (ms / 1000) / 1e6


def main():
    on_virtual_screen()
    program_dir, bench_dir = (pathlib.Path(arg).resolve() for arg in sys.argv[1:3])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    port = int((program_dir / "port").read_text())
    with tempfile.TemporaryDirectory() as folder:
        home = pathlib.Path(folder)
        media = home / "Library/Caches/Quillory/clipping" / JOB / FILE
        media.parent.mkdir(parents=True)
        media.write_bytes(os.urandom(SIZE))
        target = home / "saved.bin"
        places = home / "data/dev.quillory.desktop/save-places.json"
        places.parent.mkdir(parents=True)
        places.write_text(json.dumps({SAVE_ID: {"at": 0, "path": str(target), "wrote": 0}}))

        server = PageServer(HERE / "pages", port)
        server.root_page = "transport.html"
        server.routes["/media"] = send_file(media)
        server.post_routes["/upload"] = take_upload
        quillory = [str(program_dir / "quillory")]
        probe = [str(bench_dir / "bridge_transfer"), server.origin + "/"]

        results = {}
        for _ in range(rounds):
            for report in (run(server, quillory, home, "program"), run(server, probe, home, "probe")):
                for key, value in report.items():
                    if key != "event":
                        results.setdefault(key, []).append(value)
            if target.read_bytes() != page_bytes(SIZE):
                raise SystemExit("save_write: the saved file differs from what the page sent")
            target.unlink()
        server.close()

    median = {key: statistics.median(r["ms"] for r in values) for key, values in results.items()}
    share = {key: statistics.median(r.get("decoding", r.get("encoding", 0)) / r["ms"] for r in values)
             for key, values in results.items()}
    print(f"300 MB over the page bridge, median of {rounds} rounds (MB/s of file bytes):")
    kept = rate(median["probe_kept"])
    print(f"  probe decoding into a Blob in the page as clip_read does: {kept:.0f}")
    for way, command, probe_key, fetch_key, work, goal in (
            ("native -> page", "clip_read", "probe_down", "fetch_down", "decoding into Blobs", 0.9),
            ("page -> native", "save_write", "probe_up", "fetch_up", "encoding", 0.7)):
        ours, limit, peer = rate(median[command]), rate(median[probe_key]), rate(median[fetch_key])
        print(f"  {way}: {command} {ours:.0f}, probe (4 MiB texts) {limit:.0f}, fetch() {peer:.0f}; "
              f"{command}/fetch {ours / peer:.2f} (goal >= {goal}), {command}/probe {ours / limit:.2f}; "
              f"page {work} {share[command] * 100:.0f}% of {command}'s time")


if __name__ == "__main__":
    main()
