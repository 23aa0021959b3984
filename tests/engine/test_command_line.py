"""The engine's command line, messages, tool and model lookup, "check", "look" and probing."""
import base64
import os
import subprocess
import sys
import time

import cv2
import numpy as np
import pytest

import engine as E
from helpers import engine
from media import ffmpeg, video


# "check" ---------------------------------------------------------------------------------------

def test_check_with_everything_present_is_exact(kit, place):
    result = engine(kit, place.env, "check")
    assert result.status == 0
    assert result.out == b'{"t": "check", "missing": [], "english": false}\n'


def test_check_prefers_the_larger_english_model_when_all_are_english(kit, place):
    os.remove(place.model)
    folder = os.path.join(place.home, "Bots", "clipper", "models")
    os.makedirs(folder)
    for name, size in (("ggml-tiny.en.bin", 10), ("ggml-base.en.bin", 50)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"\0" * size)
    result = engine(kit, place.env, "check")
    assert result.lines == [{"t": "check", "missing": [], "english": True}]


def test_check_without_whisper_or_model(kit, place, tmp_path):
    os.remove(place.model)
    assert engine(kit, place.env, "check").lines[0]["missing"] == ["a whisper speech model"]
    env = dict(place.env, PATH="/usr/bin:/bin")
    assert engine(kit, env, "check").lines[0]["missing"] == ["whisper.cpp"]


def test_model_prefers_multilingual_across_folders(monkeypatch, tmp_path):
    speech, home = tmp_path / "speech", tmp_path / "home"
    later = home / "Bots" / "local-clipping" / "models"
    speech.mkdir()
    later.mkdir(parents=True)
    (speech / "ggml-large.en.bin").write_bytes(b"\0" * 100)
    (later / "ggml-small.bin").write_bytes(b"\0" * 10)
    (later / "ggml-medium.bin").write_bytes(b"\0" * 20)
    (later / "ggml-folder.bin").mkdir()
    monkeypatch.setattr(E, "SPEECH", str(speech))
    monkeypatch.setattr(E, "HOME", str(home))
    assert E.model() == str(later / "ggml-medium.bin")


@pytest.mark.parametrize("gone, links, expected", [
    ({"ffprobe"}, False, ["ffmpeg"]),
    ({"ffmpeg", "whisper-cli", "yt-dlp"}, True, ["ffmpeg", "whisper.cpp", "yt-dlp"]),
    ({"yt-dlp"}, False, []),
    ({"model", "opencv"}, True, ["a whisper speech model", "OpenCV for Python"]),
    ({"whisper-cli", "model"}, False, ["whisper.cpp"]),
])
def test_missing_list_order(monkeypatch, gone, links, expected):
    monkeypatch.setattr(E, "tool", lambda name: None if name in gone else "/x/" + name)
    monkeypatch.setattr(E, "model", lambda: None if "model" in gone else "/m/ggml-base.bin")
    monkeypatch.setattr(E, "have_opencv", lambda: "opencv" not in gone)
    assert E.missing(links) == expected


def test_kit_tools_count_only_on_recent_macos(monkeypatch, tmp_path):
    (tmp_path / "bin").mkdir()
    own = tmp_path / "bin" / "ffmpeg"
    own.write_text("#!/bin/sh\n")
    own.chmod(0o755)
    monkeypatch.setattr(E, "KIT", str(tmp_path))
    assert E.tool("ffmpeg") == "/usr/bin/ffmpeg"
    monkeypatch.setattr(E, "macos_major", lambda: 15)
    assert E.tool("ffmpeg") == str(own)


# The command line ------------------------------------------------------------------------------

@pytest.mark.parametrize("words", [
    [], ["chec"], ["look"], ["look", "--sr", "x.mp4"], ["look", "--src"], ["-h"], ["check", "-h"],
    ["check", "extra"],
])
def test_refused_command_lines_exit_2_with_usage_only(kit, place, words):
    result = engine(kit, place.env, *words)
    assert result.status == 2
    assert result.out == b""
    assert "usage" in result.err


@pytest.mark.parametrize("job", ["abc", "Abcd", "ab_cd", "a" * 41])
def test_job_ids_are_checked(job):
    with pytest.raises(E.Stop, match="^that is not a clipping job$"):
        E.job_folder(job)


def test_good_job_id_names_a_cache_folder(monkeypatch):
    monkeypatch.setattr(E, "CACHE", "/c")
    assert E.job_folder("job-1") == "/c/job-1"


# Probing and "look" -----------------------------------------------------------------------------

def test_look_reports_the_file_with_a_thumbnail(kit, place):
    path = video(os.path.join(place.home, "Café ü.mp4"), 4, size="640x360")
    result = engine(kit, place.env, "look", "--src", "~/Café ü.mp4")
    assert result.status == 0, result.out
    assert "Café ü.mp4".encode() in result.out  # UTF-8, not escaped
    message = result.last()
    assert list(message) == ["t", "name", "dur", "w", "h", "size", "thumb"]
    assert message["name"] == "Café ü.mp4"
    assert (message["w"], message["h"], message["size"]) == (640, 360, os.path.getsize(path))
    assert message["dur"] == pytest.approx(4, abs=0.1)
    head, data = message["thumb"].split(",", 1)
    assert head == "data:image/jpeg;base64"
    picture = cv2.imdecode(np.frombuffer(base64.b64decode(data), np.uint8), cv2.IMREAD_COLOR)
    assert picture.shape[:2] == (428, 760)


def test_probe_turns_rotated_video_upright_and_standardises_the_rate(place):
    plain = video(os.path.join(place.root, "plain.mp4"), 1, size="320x240", rate="30000/1001")
    turned = os.path.join(place.root, "turned.mp4")
    ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=-90", turned)
    info = E.probe(turned)
    assert (info["w"], info["h"], info["fps"], info["sound"]) == (240, 320, 29.97, True)
    assert E.probe(plain)["w"] == 320


def test_look_refuses_a_file_with_only_a_cover_picture(kit, place):
    cover = os.path.join(place.root, "cover.jpg")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=s=64x64", "-frames:v", "1", cover)
    song = os.path.join(place.root, "song.mp3")
    ffmpeg("-f", "lavfi", "-i", "sine", "-i", cover, "-t", "2", "-map", "0", "-map", "1",
           "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic", song)
    result = engine(kit, place.env, "look", "--src", song)
    assert (result.status, result.lines) == (1, [{"t": "error",
                                                  "message": "this file has no picture in it"}])


def test_look_reports_an_unreadable_file(kit, place):
    junk = os.path.join(place.root, "junk.mp4")
    with open(junk, "wb") as f:
        f.write(os.urandom(4096))
    result = engine(kit, place.env, "look", "--src", junk)
    assert result.status == 1
    message = result.last()["message"]
    assert message.startswith("this video could not be read: ") and len(message) > 31


def test_look_needs_the_tools(kit, place):
    os.remove(place.model)
    result = engine(kit, place.env, "look", "--src", "x.mp4")
    assert (result.status, result.lines) == (1, [{
        "t": "error", "message": "needs a whisper speech model on this computer"}])


@pytest.mark.parametrize("rate, usual", [
    (None, 30), (0, 30), (29.97002997, 29.97), (23.9, 23.976), (24.5, 24), (47, 50), (120, 60),
])
def test_standard_rates(rate, usual):
    assert E.standard(rate) == usual


@pytest.mark.parametrize("name, shown", [
    ("talk.mp4", "talk"), ("Talk.MOV", "Talk"), ("a.b.webm", "a.b"), ("clip.mp3", "clip.mp3"),
    ("mp4", "mp4"), ("x.mkv.avi", "x.mkv"),
])
def test_plain_names(name, shown):
    assert E.plain(name) == shown


# Running tools ---------------------------------------------------------------------------------

def shell(script):
    return ["/bin/sh", "-c", script]


MIXED = "echo 'at 10%'; echo 'ERROR: disk full' >&2; echo 'at 20%'; echo 'giving up' >&2; exit 3"
# Progress on standard output in ffmpeg's -progress form, problems on standard error.
APART = ("echo frame=1; echo out_time_us=500000; echo progress=continue; echo out_time_us=N/A;"
         "echo 'No such filter: ass' >&2; echo 'Conversion failed!' >&2; exit 1")


@pytest.mark.parametrize("script, pattern, apart, reported, problem", [
    (MIXED, r"at (\d+)%", False, [10, 20], "the tool failed: ERROR: disk full"),
    (APART, r"^out_time_us=([0-9]+)$", True, [500000], "the tool failed: Conversion failed!"),
    ("exit 1", r"(\d+)", True, [], "the tool failed: stopped early"),
    ("exit 1", r"(\d+)", False, [], "the tool failed: stopped early"),
])
def test_follow_reports_progress_and_tells_the_last_problem(script, pattern, apart, reported,
                                                              problem):
    seen = []
    with pytest.raises(E.Failed) as failure:
        E.follow(shell(script), "the tool failed", pattern, seen.append, apart=apart)
    assert (seen, str(failure.value)) == (reported, problem)
    if apart and reported:
        assert "No such filter" in failure.value.said


def test_follow_reports_progress_at_most_once_a_while():
    seen = []
    E.follow(shell("for v in 1 2 3 4 5; do echo out_time_us=$v; done"), "x",
             r"^out_time_us=([0-9]+)$", seen.append, every=3600, apart=True)
    assert seen == [1]


def test_run_tells_the_last_line_of_the_error_text():
    assert E.run(shell("echo made"), "x") == b"made\n"
    with pytest.raises(E.Failed, match="^it broke: second$"):
        E.run(shell("echo first >&2; echo second >&2; exit 1"), "it broke")


# Loading OpenCV --------------------------------------------------------------------------------

LOADED = """import atexit, runpy, sys
atexit.register(lambda: print(sorted({"cv2", "numpy"} & set(sys.modules)), file=sys.stderr))
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


@pytest.mark.parametrize("words", [["check"], ["look", "--src", "clip.mp4"]])
def test_check_and_look_do_not_load_opencv_or_numpy(kit, place, words):
    video(os.path.join(place.root, "clip.mp4"), 1)
    done = subprocess.run(["/usr/bin/python3", "-c", LOADED, os.path.join(kit, "engine.py"),
                           *words], env=place.env, cwd=place.root, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    assert done.returncode == 0 and done.stdout.startswith("{"), done.stderr
    assert done.stderr.splitlines()[-1] == "[]"


def test_opencv_that_fails_to_load_is_named_as_missing(monkeypatch):
    monkeypatch.setitem(sys.modules, "cv2", None)  # makes the import fail
    with pytest.raises(E.Stop, match="^needs OpenCV for Python on this computer$"):
        E.opencv()


# Housekeeping ----------------------------------------------------------------------------------

def test_tidy_keeps_the_three_newest_others_and_the_current_job(monkeypatch, tmp_path):
    monkeypatch.setattr(E, "CACHE", str(tmp_path))
    now = time.time()
    for age, name in enumerate(["new", "b", "c", "d", "old"]):
        (tmp_path / name).mkdir()
        (tmp_path / name / "job.json").write_text("{}")
        os.utime(tmp_path / name, (now - 100 * age, now - 100 * age))
    (tmp_path / "current").mkdir()
    os.utime(tmp_path / "current", (now - 1000, now - 1000))
    (tmp_path / "loose.txt").write_text("stays")
    E.tidy(str(tmp_path / "current"))
    assert sorted(os.listdir(tmp_path)) == ["b", "c", "current", "loose.txt", "new"]


def test_tidy_without_a_cache_does_nothing(monkeypatch, tmp_path):
    monkeypatch.setattr(E, "CACHE", str(tmp_path / "none"))
    E.tidy(str(tmp_path / "none" / "job1"))
    assert not os.path.exists(tmp_path / "none")


# Stopping --------------------------------------------------------------------------------------

def group_members(group):
    """Live processes of a process group (zombies count as gone)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            found.append(int(pid))
    return found


def test_terminating_a_step_ends_its_tools_and_prints_nothing(kit, place):
    # ffprobe waits for ever on a pipe that nobody writes.
    pipe = os.path.join(place.root, "stuck.mp4")
    os.mkfifo(pipe)
    child = subprocess.Popen(["/bin/bash", os.path.join(kit, "clip.sh"), "look", "--src", pipe],
                             env=place.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.time() + 20
    while len(group_members(child.pid)) < 2 and time.time() < deadline:
        time.sleep(0.05)
    assert len(group_members(child.pid)) == 2, "the engine and its ffprobe"
    child.terminate()
    out, _ = child.communicate(timeout=10)
    assert out == b""
    assert child.returncode == -9
    # Left behind, ffprobe would wait on the pipe for ever; a minute leaves a busy machine time to reap.
    deadline = time.time() + 60
    while group_members(child.pid) and time.time() < deadline:
        time.sleep(0.05)
    assert group_members(child.pid) == []
