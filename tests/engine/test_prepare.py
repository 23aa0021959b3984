""""prepare": sources, transcription, loudness, links, and the moments it saves."""
import json
import os
import shutil
import subprocess
import wave

import numpy as np
import pytest

import engine as E
from helpers import engine
from media import SAID, STANDIN, talk, video


@pytest.fixture(scope="module")
def talking(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("talk"))
    return talk(folder, SAID, 30)


def test_prepare_turns_a_talk_into_moments(kit, place, talking):
    path, words = talking
    place.words(words, language="en")
    log = os.path.join(place.root, "args.log")
    env = dict(place.env, QUILLORY_TEST_ARGS_LOG=log)
    result = engine(kit, env, "prepare", "job1", "--src", path, "--name", "My talk.mp4")
    assert result.status == 0, result.out
    steps = [(m["t"], m.get("k"), m.get("s")) for m in result.lines if m["t"] != "pct"]
    assert steps == [("step", "get", "on"), ("source", None, None), ("step", "get", "ok"),
                     ("step", "speech", "on"), ("step", "speech", "ok"), ("step", "find", "on"),
                     ("moments", None, None)]
    kinds = result.kinds()
    speech = [m["v"] for m in result.of("pct")]
    assert speech == list(range(5, 101, 5)) and all(m["k"] == "speech" for m in result.of("pct"))
    assert kinds.index("pct") > kinds.index("step") and result.lines[3]["note"] == "Reading the sound"
    source = result.of("source")[0]
    assert list(source) == ["t", "name", "dur", "w", "h", "thumb"]
    assert (source["name"], source["w"], source["h"]) == ("My talk", 640, 360)
    assert source["thumb"].startswith("data:image/jpeg;base64,")
    done = result.lines[4 + len(speech)]
    assert done == {"t": "step", "k": "speech", "s": "ok", "words": len(words), "lang": "en",
                    "mins": 0.5}
    found = result.last()
    assert list(found) == ["t", "list", "want", "lang"] and found["want"] == 3
    assert found["list"] and found["list"][0]["id"] == "c1"
    for moment in found["list"]:
        assert list(moment) == ["id", "start", "end", "score", "title", "text"]
        assert 15 <= moment["end"] - moment["start"] <= 59 and 46 <= moment["score"] <= 98
    folder = place.job("job1")
    assert sorted(os.listdir(folder)) == ["job.json"]
    with open(os.path.join(folder, "job.json"), "rb") as f:
        raw = f.read()
    job = json.loads(raw)
    assert list(job) == ["src", "name", "info", "words", "lang"]
    assert job["src"] == path and job["name"] == "My talk" and job["lang"] == "en"
    assert job["info"] == {"w": 640, "h": 360, "fps": 30, "dur": pytest.approx(30, abs=0.1),
                           "sound": True}
    assert job["words"][0] == [words[0][0] / 1000, words[0][1] / 1000, "Nobody"]
    with open(log) as f:
        argv = json.loads(f.read())
    assert argv == ["-m", place.model, "-f", os.path.join(folder, "audio.wav"), "-l", "auto",
                    "-ml", "1", "-sow", "-oj", "-of", os.path.join(folder, "whisper"), "-pp", "-np"]


def test_prepare_with_an_english_model_and_no_language_in_the_report(kit, place, talking):
    path, words = talking
    os.rename(place.model, os.path.join(place.speech, "ggml-base.en.bin"))
    place.words(words, no_language=True)
    log = os.path.join(place.root, "args.log")
    result = engine(kit, dict(place.env, QUILLORY_TEST_ARGS_LOG=log), "prepare", "job1",
                    "--src", path, "--length", "30")
    assert result.status == 0, result.out
    assert result.last()["lang"] == "en"
    with open(log) as f:
        assert json.loads(f.read())[5] == "en"
    assert all(m["end"] - m["start"] <= 30 for m in result.last()["list"])


def test_a_failed_transcription_keeps_its_files(kit, place, talking):
    path, words = talking
    place.words(words, fail="whisper_full_with_state: failed to encode")
    result = engine(kit, place.env, "prepare", "job1", "--src", path)
    assert result.last() == {"t": "error", "message": "the speech could not be transcribed: "
                             "whisper_full_with_state: failed to encode"}
    assert result.status == 1
    assert "audio.wav" in os.listdir(place.job("job1"))


@pytest.mark.parametrize("seconds, audio, message", [
    (5, True, "this video is too short to cut clips from"),
    (12, False, "this video has no sound, so there is nothing to find moments in"),
])
def test_prepare_refuses_short_and_silent_videos(kit, place, seconds, audio, message):
    path = video(os.path.join(place.root, "v.mp4"), seconds, audio=audio)
    result = engine(kit, place.env, "prepare", "job1", "--src", path)
    assert (result.status, result.last()) == (1, {"t": "error", "message": message})


def test_a_ten_second_video_is_accepted_with_a_five_second_floor(kit, place):
    path = video(os.path.join(place.root, "v.mp4"), 10)
    words = [[1000 + 500 * k, 1400 + 500 * k, f" word{k}"] for k in range(11)]
    words[-1][2] += "."
    place.words(words)
    result = engine(kit, place.env, "prepare", "abcd", "--src", path)
    assert result.status == 0, result.out
    [moment] = result.last()["list"]
    assert (moment["start"], moment["end"]) == (0.8, 6.85)


@pytest.mark.parametrize("words, message", [
    (["prepare", "abc", "--src", "x"], "that is not a clipping job"),
    (["prepare", "Abcd", "--src", "x"], "that is not a clipping job"),
    (["prepare", "abcd", "--src", "/nowhere/v.mp4"], "the video is not there any more"),
    (["prepare", "abcd", "--url", "https://example.com/v"], "use a YouTube, Vimeo or Twitch link"),
])
def test_prepare_refusals(kit, place, words, message):
    result = engine(kit, place.env, *words)
    assert (result.status, result.last()) == (1, {"t": "error", "message": message})


def test_prepare_needs_yt_dlp_only_for_links(monkeypatch):
    monkeypatch.setattr(E, "tool", lambda name: None if name == "yt-dlp" else "/x/" + name)
    monkeypatch.setattr(E, "model", lambda: "/m/ggml-base.bin")
    assert E.missing(False) == [] and E.missing(True) == ["yt-dlp"]


def test_prepare_tidies_the_cache_and_keeps_the_newest(kit, place, talking):
    path, words = talking
    place.words(words)
    for age in range(5):
        os.makedirs(place.job(f"old{age}"))
        os.utime(place.job(f"old{age}"), (1000 - age, 1000 - age))
    assert engine(kit, place.env, "prepare", "new1", "--src", path).status == 0
    assert sorted(os.listdir(place.cache)) == ["new1", "old0", "old1", "old2"]


# Transcription entries -------------------------------------------------------------------------

@pytest.mark.parametrize("entries, expected", [
    ([(0, 400, " Hello"), (400, 900, " (laughs)"), (900, 1000, " [MUSIC]"), (1000, 1200, ","),
      (1200, 1500, " world"), (1500, 1600, "♪"), (1600, 1700, " *cough*")],
     [[0.0, 0.4, "Hello,"], [1.2, 1.5, "world"]]),
    ([(0, 100, ","), (100, 500, " first")], [[0.0, 0.1, ","], [0.1, 0.5, "first"]]),
    ([(1000, 1010, " quick"), (2000, 9000, " long"), (3000, 3000, " "), (4000, 4100, "?!")],
     [[1.0, 1.08, "quick"], [2.0, 4.0, "long?!"]]),
])
def test_whisper_entries(entries, expected):
    report = {"transcription": [{"offsets": {"from": a, "to": b}, "text": t} for a, b, t in entries]}
    assert E.whisper_words(report) == expected


def test_the_stand_in_writes_what_the_engine_reads(place, tmp_path):
    sound = tmp_path / "a.wav"
    with wave.open(str(sound), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(16000)
        f.writeframes(b"\0\0" * 16000)
    place.words([[0, 500, ' say "hi"\x01'], [500, 900, " back\\slash"]], language="de")
    done = subprocess.run([os.path.join(STANDIN, "whisper-cli"), "-m", place.model, "-f",
                           str(sound), "-l", "auto", "-ml", "1", "-sow", "-oj", "-of",
                           str(tmp_path / "w"), "-pp", "-np"], env=place.env,
                          stderr=subprocess.PIPE, text=True)
    assert done.returncode == 0 and "progress =  50%" in done.stderr
    raw = (tmp_path / "w.json").read_text()
    assert "\x01" in raw and raw.startswith('{\n\t"systeminfo"')
    report = json.loads(raw, strict=False)
    assert E.whisper_words(report) == [[0.0, 0.5, 'say "hi"\x01'], [0.5, 0.9, "back\\slash"]]
    assert report["result"]["language"] == "de"


# Loudness --------------------------------------------------------------------------------------

def direct_loudness(samples, block):
    values = []
    for at in range(0, len(samples), block):
        part = samples[at:at + block].astype(np.float64)
        if len(part) >= 8000:
            part = part[:len(part) // 8000 * 8000].reshape(-1, 8000)
            values += list(np.log10(np.sqrt((part ** 2).mean(axis=1)) + 10))
        else:
            values.append(np.log10(np.sqrt((part ** 2).mean()) + 10))
    values = np.array(values)
    lo, hi = np.percentile(values, [10, 98])
    return np.clip((values - lo) / max(hi - lo, 0.001), 0, 1.3)


def write_wav(path, samples):
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(16000)
        f.writeframes(samples.astype("<i2").tobytes())
    return str(path)


@pytest.mark.parametrize("count", [8000 * 5 + 3000, 8000 * 7, 5000])
def test_loudness_matches_a_direct_computation(tmp_path, count):
    rng = np.random.default_rng(7)
    samples = (rng.standard_normal(count) * np.linspace(10, 8000, count)).clip(-32768, 32767)
    path = write_wav(tmp_path / "a.wav", samples)
    # Blocks of two windows leave a remainder in the last block, as hours of audio do.
    got = E.loudness(E.sound_blocks(path, windows=2))
    assert np.allclose(got, direct_loudness(samples.astype(np.int16), 16000))
    assert got.min() >= 0 and got.max() <= 1.3


def test_loudness_of_no_audio_is_one_zero(tmp_path):
    silent = write_wav(tmp_path / "a.wav", np.zeros(0))
    assert E.loudness(E.sound_blocks(silent)).tolist() == [0.0]


def test_loudness_of_a_short_file_is_one_window(tmp_path):
    short = write_wav(tmp_path / "a.wav", np.full(100, 50))
    assert len(E.loudness(E.sound_blocks(short))) == 1


# Links -----------------------------------------------------------------------------------------

@pytest.mark.parametrize("link, fine", [
    ("https://www.youtube.com/watch?v=x", True), ("http://youtu.be/x", True),
    ("https://vimeo.com/1", True), ("https://www.twitch.tv/videos/1", True),
    ("https://M.YouTube.com/watch?v=x", True), ("https://notyoutube.com/watch", False),
    ("https://youtube.com.evil.example/", False), ("ftp://youtube.com/x", False),
    ("https://youtube.com@evil.example/", False), ("youtube.com/watch", False),
])
def test_check_link(link, fine):
    if fine:
        E.check_link(link)
    else:
        with pytest.raises(E.Stop, match="^use a YouTube, Vimeo or Twitch link$"):
            E.check_link(link)


YT_DLP = r'''#!/usr/bin/python3
import json, os, shutil, sys
state = os.environ["YT_STATE"]
with open(os.path.join(state, "calls"), "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\n")
if "-j" in sys.argv:
    with open(os.path.join(state, "facts.json")) as f:
        print(f.read().strip())
    print('{"second": "line"}')
    sys.exit(0)
count = os.path.join(state, "count")
n = int(open(count).read()) if os.path.exists(count) else 0
open(count, "w").write(str(n + 1))
print("[download] Destination: x", flush=True)
print("[download]  12.5% of 1.00MiB", flush=True)
if n < int(os.environ.get("YT_FAILS", "0")):
    print("ERROR: unable to download video data: HTTP Error 503", flush=True)
    print("some trailing note", flush=True)
    sys.exit(1)
out = sys.argv[sys.argv.index("-o") + 1].replace("%(ext)s", "mp4")
shutil.copy(os.environ["YT_VIDEO"], out)
open(out.replace(".mp4", ".f1.m4a.part"), "w").write("x")
print("[download] 100% of 1.00MiB", flush=True)
'''


@pytest.fixture
def yt(place, talking, tmp_path):
    state = tmp_path / "yt"
    state.mkdir()
    program = tmp_path / "yt-dlp"
    program.write_text(YT_DLP)
    program.chmod(0o755)
    (state / "facts.json").write_text(json.dumps({"title": "Café talk", "duration": 30}))
    place.env.update(YT_STATE=str(state), YT_VIDEO=talking[0])
    place.words(talking[1])
    return state, str(program)


def test_fetch_retries_and_reports_progress(monkeypatch, capfd, place, yt):
    state, program = yt
    monkeypatch.setattr(E, "RETRY_WAITS", (0, 0))
    monkeypatch.setattr(E, "tool", lambda name: program if name == "yt-dlp" else "/usr/bin/" + name)
    for key, value in place.env.items():
        monkeypatch.setenv(key, value)
    monkeypatch.setenv("YT_FAILS", "2")
    folder = os.path.join(place.root, "job")
    os.makedirs(folder)
    src, name = E.fetch("https://youtu.be/x", folder)
    assert (src, name) == (os.path.join(folder, "source.mp4"), "Café talk")
    lines = [json.loads(line) for line in capfd.readouterr().out.splitlines()]
    assert lines[:2] == [{"t": "step", "k": "get", "s": "on", "note": "Reading the link"},
                         {"t": "source", "name": "Café talk", "dur": 30}]
    assert lines[2:] == [{"t": "pct", "k": "get", "v": 12.5}] * 3 + [
        {"t": "pct", "k": "get", "v": 100}]
    calls = [json.loads(line) for line in (state / "calls").read_text().splitlines()]
    assert calls[0] == ["-j", "--no-playlist", "--no-warnings", "--", "https://youtu.be/x"]
    assert calls[1] == ["--no-playlist", "--no-warnings", "--newline", "--ffmpeg-location",
                        "/usr/bin", "-f", E.FORMAT_CHOICE, "--merge-output-format", "mp4",
                        "-o", os.path.join(folder, "source.%(ext)s"), "--", "https://youtu.be/x"]
    assert len(calls) == 4

    monkeypatch.setenv("YT_FAILS", "9")
    with pytest.raises(E.Stop) as stop:
        E.fetch("https://youtu.be/x", folder)
    assert str(stop.value) == ("the video could not be downloaded: "
                               "ERROR: unable to download video data: HTTP Error 503")


@pytest.mark.parametrize("facts, message", [
    ({"is_live": True, "duration": 10}, "this is still live. Try again when the stream has ended"),
    ({"duration": 4 * 3600 + 1}, "links work for videos up to 4 hours. "
                                 "Download this one and cut it first"),
])
def test_fetch_refuses_live_and_long_videos(monkeypatch, place, yt, facts, message):
    state, program = yt
    (state / "facts.json").write_text(json.dumps(facts))
    monkeypatch.setattr(E, "tool", lambda name: program)
    monkeypatch.setenv("YT_STATE", str(state))
    with pytest.raises(E.Stop, match=f"^{message}$"):
        E.fetch("https://vimeo.com/1", place.root)
    assert len((state / "calls").read_text().splitlines()) == 1


@pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("unshare"),
                    reason="needs root for a private mount namespace")
def test_prepare_from_a_link_end_to_end(kit, place, yt):
    _, program = yt
    # The stand-in takes the place of the system's yt-dlp for this one run only.
    script = f'mount --bind {program} /usr/bin/yt-dlp\nexec /bin/bash {kit}/clip.sh "$@"'
    done = subprocess.run(["unshare", "-m", "/bin/sh", "-c", script, "sh", "prepare", "link1",
                           "--url", "https://www.youtube.com/watch?v=x"], env=place.env,
                          stdout=subprocess.PIPE, timeout=180)
    lines = [json.loads(line) for line in done.stdout.decode().splitlines()]
    assert done.returncode == 0, lines[-1]
    assert lines[0] == {"t": "step", "k": "get", "s": "on", "note": "Reading the link"}
    assert lines[1] == {"t": "source", "name": "Café talk", "dur": 30}
    assert [m["t"] for m in lines[2:4]] == ["pct", "pct"]
    full = [m for m in lines if m["t"] == "source"][1]
    assert full["name"] == "Café talk" and full["w"] == 640
    assert lines[-1]["t"] == "moments"
    with open(place.job("link1") + "/job.json", "rb") as f:
        raw = f.read()
    assert b'"name": "Caf\\u00e9 talk"' in raw  # non-ASCII escaped
    job = json.loads(raw)
    assert job["src"] == os.path.join(place.job("link1"), "source.mp4")
    assert job["name"] == "Café talk"
