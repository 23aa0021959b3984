"""Clipping in the real window: the console's Clipping panel drives the real engine (with the stand-in
whisper-cli) from a video chosen in the real open dialog or uploaded by the page, and closing the window
mid-job ends every engine and the tool kit download cleanly."""

import hashlib
import json
import os
import pathlib
import signal
import time

import pytest

from conftest import HERE, PORT, WEB_MADE, answer_dialog, wait_until, xdotool
from media import SAID, STANDIN, ffprobe, talk
from page_server import PageServer
from program_end import WAYS, complaints, end_window

WEB = HERE.parents[1] / "web"
JOURNEY = HERE / "pages" / "clip_journey.js"
CHUNK = 3 * 1024 * 1024


@pytest.fixture(scope="module")
def media(tmp_path_factory):
    """Two talks of espeak-ng speech over a test picture, each with the words whisper-cli would find in
    it: a short one, and a longer one whose clip takes a while to export."""
    found = {}
    for name, said, seconds in (("talk", SAID[:4], 14), ("long", SAID, 30)):
        folder = tmp_path_factory.mktemp(name)
        path, words = talk(str(folder), said, seconds, size="1280x720", name=f"{name}.mp4")
        words_file = folder / "words.json"
        words_file.write_text(json.dumps({"words": words, "language": "en"}))
        found[f"{name}.mp4"] = pathlib.Path(path)
        found[f"{name} words"] = words_file
    return found


@pytest.fixture
def console(media):
    """The console on the program's front-end origin, with the journey script added to its page."""
    server = PageServer(WEB, PORT)
    server.add_layer(WEB, WEB_MADE)
    page = (WEB / "index.html").read_text()

    def serve(journey):
        injected = (f'<script>window.clipJourney = "{journey}";</script>\n'
                    '  <script type="module" src="/clip_journey.js"></script>\n</head>')
        server.routes["/"] = lambda handler, query: handler.send_body(
            200, "text/html; charset=utf-8", page.replace("</head>", injected).encode())

    def file_route(path, kind):
        return lambda handler, query: handler.send_body(200, kind, path.read_bytes())

    server.routes["/clip_journey.js"] = file_route(JOURNEY, "text/javascript; charset=utf-8")
    for name in ("talk.mp4", "long.mp4"):
        server.routes[f"/{name}"] = file_route(media[name], "video/mp4")
    server.serve = serve
    yield server
    server.close()


@pytest.fixture
def start(launch, home, recorder, media):
    """Starts the program with whisper-cli on its search path and a speech model in the kit's own
    "kit" folder, where the engine looks when no tool kit is installed."""
    speech = home / "data" / "dev.quillory.desktop" / "clipping" / "kit" / "speech"
    speech.mkdir(parents=True)
    (speech / "ggml-base.bin").write_bytes(b"\0" * 1024)
    (recorder.parent / "whisper-cli").symlink_to(pathlib.Path(STANDIN) / "whisper-cli")
    return lambda video="talk": launch(env={"QUILLORY_TEST_WORDS": str(media[f"{video} words"])})


def step(server, name, timeout=120):
    report = server.wait_report(lambda r: r.get("step") in (name, "failed"), timeout=timeout)
    assert report["step"] == name, report
    return report


def answer_open_dialog(path):
    """Types the path into the open dialog, as a user would."""
    answer_dialog("Open", ("key", "ctrl+l"), ("key", "ctrl+a"), ("type", "--delay", "5", str(path)), None,
                  ("key", "Return"))


def test_a_chosen_video_becomes_a_saved_clip_and_an_uploaded_one_is_prepared(console, start, home, media):
    console.serve("whole")
    program = start()
    program.window()
    check = step(console, "check", timeout=60)
    assert [m["t"] for m in check["messages"]] == ["check"] and check["messages"][0]["missing"] == []

    answer_open_dialog(media["talk.mp4"])
    pick = step(console, "pick")
    assert len(pick["answer"]["id"]) == 32

    prepared = step(console, "prepare")
    assert prepared["kinds"][0] == "step" and prepared["kinds"][-1] == "moments"
    assert prepared["pct"] and prepared["pct"][-1] == 100  # whisper-cli's progress reached the page
    assert prepared["moments"] and prepared["shown"] == len(prepared["moments"])

    finished = step(console, "finish")
    assert finished["kinds"] == ["step", "clip", "done"] and finished["shown"] == 1

    shown = step(console, "media")
    size = shown["file"]["size"]
    assert size > CHUNK and shown["size"] == size and shown["chunks"] == -(-size // CHUNK)
    assert shown["sha256"] == hashlib.sha256(pathlib.Path(shown["file"]["path"]).read_bytes()).hexdigest()
    assert shown["duration"] == pytest.approx(shown["file"]["dur"], abs=0.2)
    assert shown["address"] == "data"  # a clip this short plays in place, not through WebKit's blob buffer

    exported = step(console, "export")
    [saved] = exported["saved"]
    assert exported["kinds"][-1] == "done" and "error" not in exported["kinds"]
    clips = home / "Movies" / "Quillory Clips"
    assert pathlib.Path(saved["path"]).parent.parent == clips and saved["file"] == ""
    facts = ffprobe(saved["path"])
    picture = [s for s in facts["streams"] if s["codec_type"] == "video"][0]
    assert (picture["width"], picture["height"]) == (1080, 1920)
    assert any(s["codec_type"] == "audio" for s in facts["streams"])
    moment = prepared["moments"][0]
    assert float(facts["format"]["duration"]) == pytest.approx(moment["end"] - moment["start"], abs=0.3)

    job = step(console, "upload")["job"]
    upload = home / "Library" / "Caches" / "Quillory" / "clipping" / job / "upload.mp4"
    assert upload.read_bytes() == media["talk.mp4"].read_bytes()
    again = step(console, "prepare-sent")
    assert again["kinds"][-1] == "moments" and again["moments"] == prepared["moments"]
    # Every engine line also went to the console's log: at least one entry per message seen.
    assert step(console, "log")["lines"] >= len(prepared["kinds"]) + len(again["kinds"])
    assert program.close() == 0


def test_stopping_a_prepare_ends_it_with_done_and_no_error(console, start):
    console.serve("stop")
    program = start()
    program.window()
    kinds = step(console, "stopped")["kinds"]
    assert kinds and "error" not in kinds and "moments" not in kinds
    assert program.close() == 0


def engine_processes(home):
    """Process id and group of every running engine started for this home folder."""
    kit = str(home / "data" / "dev.quillory.desktop" / "clipping" / "engine.py")
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            words = (entry / "cmdline").read_bytes().split(b"\0")
            if kit.encode() in words:
                found.append((int(entry.name), os.getpgid(int(entry.name))))
        except OSError:  # it ended while being looked at
            continue
    return found


def group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


def trickle(handler, query):
    """A tool pack piece that arrives a few bytes at a time, so the download is still running: fast enough
    for curl's speed limit, it would take about seven minutes."""
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(1 << 20))
    handler.end_headers()
    try:
        for _ in range((1 << 20) // 256):
            handler.wfile.write(b"\0" * 256)
            handler.wfile.flush()
            time.sleep(0.1)
    except OSError:
        pass


def start_with_download_and_engine(console, start):
    """The program with the console's long engine step started and a tool kit download trickling in;
    answers the program and its window once the download runs."""
    for piece in range(12):
        console.routes[f"/download/tools/clipping-2-{piece:02d}"] = trickle
    console.serve("close")
    program = start("long")
    window = program.window()
    step(console, "downloading", timeout=60)
    return program, window


@pytest.mark.parametrize("way", WAYS)
def test_closing_the_window_mid_job_ends_the_engine_and_the_download(console, start, home, way):
    program, window = start_with_download_and_engine(console, start)
    step(console, "running")
    [(engine, group)] = engine_processes(home)
    assert engine == group  # the engine leads its own group, which holds ffmpeg now
    tools = home / "data" / "dev.quillory.desktop" / "tools"
    assert (tools / "downloading").is_dir()

    assert end_window(program, window, way) == 0
    assert complaints(program.output()) == []
    assert wait_until(lambda: not group_alive(group))
    assert not (tools / "downloading").exists()
    assert not any(r.get("step") == "ended" for r in console.reports())


def running_tools(home, group):
    """Every process still running (a zombie has ended) that names this home folder on its command line
    or belongs to the engine's group: the engine, the tools it started, and the download's curl."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            words = (entry / "cmdline").read_bytes().split(b"\0")
        except (OSError, IndexError):
            continue
        named = any(str(home).encode() in word for word in words)
        if fields[0] != "Z" and (named or int(fields[2]) == group):
            found.append(b" ".join(words).decode(errors="replace"))
    return found


def kill_program(program, window, way):
    """Ends the program from outside without asking it, and answers its exit code: SIGKILL (as a crash
    does), or its connection to the X server cut (as `xdotool windowkill` or a lost server does)."""
    if way == "SIGKILL":
        program.process.kill()
    else:
        xdotool("windowkill", window)
    return program.process.wait(60)


@pytest.mark.parametrize("way", ["SIGKILL", "X connection cut"])
def test_a_killed_program_leaves_no_engine_tool_or_download_running(console, start, recorder, home, way):
    # A transcription that takes as long as the test needs, while the engine waits on it in silence.
    whisper = recorder.parent / "whisper-cli"
    whisper.unlink()
    whisper.write_text("#!/bin/sh\nsleep 600\n")
    whisper.chmod(0o755)
    program, window = start_with_download_and_engine(console, start)
    # Once the engine leads its own group, everything it starts is in that group.
    assert wait_until(lambda: [engine == group for engine, group in engine_processes(home)] == [True], timeout=120)
    [(engine, group)] = engine_processes(home)
    assert wait_until(lambda: any(str(whisper) in tool for tool in running_tools(home, group)), timeout=120)
    assert any(tool.startswith("/usr/bin/curl") for tool in running_tools(home, group))

    ended = kill_program(program, window, way)
    # They end with the program, where left behind they would run for minutes.
    assert wait_until(lambda: not running_tools(home, group), timeout=60), running_tools(home, group)
    if way == "SIGKILL":
        assert ended == -signal.SIGKILL
    else:
        # The exit handler ran: the download saw the stop and took its folder along.
        assert ended == 0
        assert not (home / "data" / "dev.quillory.desktop" / "tools" / "downloading").exists()
        assert complaints(program.output()) == []
