""""finish" (framing that follows faces), "media" and "export" on generated jobs."""
import base64
import json
import os
import shutil
import subprocess

import cv2
import numpy as np
import pytest

import engine as E
from helpers import engine
from media import ffmpeg, ffprobe, video

PHOTO = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg"  # from Debian's opencv-doc
needs_photo = pytest.mark.skipif(not os.path.isfile(PHOTO), reason="opencv-doc is not installed")
needs_namespace = pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("unshare"),
                                     reason="needs root for a private mount namespace")


# Framing over hand-made detections -------------------------------------------------------------

@pytest.mark.parametrize("fmt, w, h, hw", [("16:9", 1920, 1080, 0.5), ("9:16", 1920, 1080,
                                                                       0.158203125),
                                           ("1:1", 1920, 1080, 0.28125), ("9:16", 1080, 1920, 0.5)])
def test_half_width(fmt, w, h, hw):
    assert E.half(fmt, w, h) == hw


def steady(frames, x, every=1, wobble=0.0):
    return [[(x + wobble * ((f % 3) - 1), 0.1)] if f % every == 0 else [] for f in frames]


def test_a_still_speaker_is_one_point_per_shot():
    detections = steady(range(20), 0.3, wobble=0.02) + steady(range(20), 0.7)
    pts, face = E.framing([0, 20], 40, detections)
    assert face and pts == [[0.0, 0.3], [4.998, 0.3], [5.0, 0.7]]


def test_a_face_seen_once_in_twenty_frames_is_framed_at_the_middle():
    detections = [[] for _ in range(20)]
    detections[7] = [(0.2, 0.1)]
    assert E.framing([0], 20, detections) == ([[0.0, 0.5]], False)
    assert E.framing([], 0, []) == ([[0, 0.5]], False)


def test_a_moving_face_is_followed_with_hold_points():
    xs = [0.3] * 12 + [0.3 + 0.02 * k for k in range(20)]  # still for 3 s, then moving right
    pts, face = E.framing([0], len(xs), [[(x, 0.1)] for x in xs])
    assert face and pts[0] == [0.0, 0.3]
    times = [t for t, _ in pts]
    assert times == sorted(times) and all(t * 4 == int(t * 4) for t in times)
    assert [x for _, x in pts] == sorted(x for _, x in pts) and pts[-1][1] > 0.55
    assert [2.0, 0.3] in pts  # it holds still until a second before it moves


def test_the_biggest_group_is_the_face():
    # A small face on the left in every frame, a big one on the right in most.
    detections = [[(0.2, 0.05)] + ([(0.8, 0.2)] if f % 2 else []) for f in range(20)]
    assert E.framing([0], 20, detections) == ([[0.0, 0.8]], True)


@pytest.mark.parametrize("t, x", [(-1, 0.2), (0, 0.2), (1, 0.3), (2, 0.4), (2.5, 0.8), (9, 0.8)])
def test_where(t, x):
    assert E.where([[0, 0.2], [2, 0.4], [2, 0.8], [3, 0.8]], t) == pytest.approx(x)


@pytest.mark.parametrize("pts, expr", [
    ([[0, 0.5]], "0.5000"),
    ([[0, 0.3], [2, 0.5]], "if(lt(t,2.000),(0.3000+(0.20000)*clip((t-0.000)/2.000,0,1)),0.5000)"),
    ([[0, 0.3], [1, 0.3], [2, 0.5]],
     "if(lt(t,2.000),if(lt(t,1.000),0.3000,(0.3000+(0.20000)*clip((t-1.000)/1.000,0,1))),0.5000)"),
])
def test_path_expressions(pts, expr):
    assert E.path_expr(pts) == expr


def test_long_paths_nest_shallowly():
    pts = [[k * 0.5, 0.2 + (k % 7) * 0.1] for k in range(1000)]
    expr = E.path_expr(pts)
    depth = deepest = 0
    for c in expr:
        depth += (c == "(") - (c == ")")
        deepest = max(deepest, depth)
    assert deepest < 40


@pytest.mark.parametrize("title, name", [
    ("What?", "What"), ('a/b\\c:d*e?f"g<h>i|j#k', "a b c d e f g h i j k"), ("?#*", "Clip"),
    ("  ..Dots and\ttabs..  ", "Dots and tabs"), ("x" * 80, "x" * 70), ("", "Clip"),
])
def test_clean_names(title, name):
    assert E.clean_name(title) == name


# Jobs on disk ----------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def pan(tmp_path_factory):
    """A real face sliding from left to right across a 1920 x 1080 picture."""
    if not os.path.isfile(PHOTO):
        pytest.skip("opencv-doc is not installed")
    path = str(tmp_path_factory.mktemp("pan") / "pan.mp4")
    ffmpeg("-f", "lavfi", "-i", "color=c=0x336699:s=1920x1080:r=30", "-loop", "1", "-i", PHOTO,
           "-f", "lavfi", "-i", "sine", "-filter_complex",
           "[1]scale=-2:900[p];[0][p]overlay=x='50+t*80':y=90:shortest=1", "-t", "6",
           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path)
    return path


@pytest.fixture(scope="module")
def plain_video(tmp_path_factory):
    """Fourteen seconds of flat grey, so caption pixels stand out."""
    return video(tmp_path_factory.mktemp("grey") / "grey.mp4", 14, size="640x360",
                 source="color=c=gray:s=640x360:r=30")


def write_job(place, job, src, name="My talk", words=None):
    info = E.probe(src)
    folder = place.job(job)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "job.json"), "w") as f:
        json.dump({"src": src, "name": name, "info": info, "words": words or [], "lang": "en"}, f)
    return folder


def write_clips(folder, clips):
    with open(os.path.join(folder, "clips.json"), "w") as f:
        json.dump(clips, f)


def pick(cid, start, end, title="What?"):
    return {"id": cid, "start": start, "end": end, "score": 80.4, "title": title, "text": "x"}


@needs_photo
def test_threaded_following_gives_the_one_thread_points(tmp_path):
    # The face slides right for 3 s, then a cut to another background and a face sliding left.
    src = str(tmp_path / "cut.mp4")
    ffmpeg("-f", "lavfi", "-i", "color=c=0x336699:s=1920x1080:r=30", "-loop", "1", "-i", PHOTO,
           "-filter_complex",
           "[0]drawbox=c=0xcccc33:t=fill:enable='gte(t,3)'[b];[1]scale=-2:900[p];"
           "[b][p]overlay=x='if(lt(t,3),50+t*200,500-(t-3)*200)':y=90:shortest=1",
           "-t", "6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", src)
    alone = E.track(src, 0, 6, 1920, 1080, workers=1)
    assert E.track(src, 0, 6, 1920, 1080, workers=4) == alone
    pts, face = alone
    cut = [t for t, _ in pts].index(2.998)  # held until just before the cut, then a jump
    assert face and pts[cut][1] == pts[cut - 1][1] != pts[cut + 1][1]
    before, after = [x for t, x in pts if t < 3], [x for t, x in pts if t >= 3]
    assert before == sorted(before) and after == sorted(after, reverse=True)


@needs_photo
def test_finish_follows_the_face(kit, place, pan):
    words = [[0.5, 0.8, "Hello"], [1.0, 1.3, "there"], [5.96, 6.2, "late"]]
    folder = write_job(place, "job1", pan, words=words)
    picks = [pick("c1", 0.0, 6.0), pick("c2", 1.0, 3.0, "x" * 100)]
    result = engine(kit, place.env, "finish", "job1", "--picks", "-", input=json.dumps(picks))
    assert result.status == 0, result.out
    assert result.kinds() == ["step", "clip", "clip", "done"]
    assert result.lines[0] == {"t": "step", "k": "frame", "s": "on"}
    first = result.lines[1]
    assert (first["n"], first["of"]) == (1, 2)
    clip = first["clip"]
    assert list(clip) == ["id", "start", "end", "score", "title", "words", "pts", "face",
                          "format", "w", "h", "fps", "thumb"]
    assert clip["face"] and clip["score"] == 80 and clip["format"] == "9:16"
    xs = [x for _, x in clip["pts"]]
    assert len(xs) > 2 and xs[-1] - xs[0] > 0.1 and xs == sorted(xs)  # to the right, as it moves
    assert all(0.1582 <= x <= 0.8418 for x in xs)
    assert clip["words"] == [[0.5, 0.8, "Hello"], [1.0, 1.3, "there"]]
    assert result.lines[2]["clip"]["words"] == [[0.0, 0.3, "there"]]
    assert len(result.lines[2]["clip"]["title"]) == 90
    thumb = base64.b64decode(clip["thumb"].split(",", 1)[1])
    assert cv2.imdecode(np.frombuffer(thumb, np.uint8), cv2.IMREAD_COLOR).shape[0] == 280
    with open(os.path.join(folder, "clips.json")) as f:
        stored = json.load(f)
    assert [c["id"] for c in stored] == ["c1", "c2"] and "thumb" not in stored[0]
    assert result.last() == {"t": "done", "n": 2}


@needs_photo
@pytest.mark.parametrize("words", [["--faces", "0"], ["--format", "16:9"]])
def test_finish_without_following(kit, place, pan, words):
    write_job(place, "job1", pan)
    result = engine(kit, place.env, "finish", "job1", "--picks", "-", *words,
                    input=json.dumps([pick("c1", 0.0, 3.0)]))
    clip = result.lines[1]["clip"]
    hw = 0.5 if "16:9" in words else 0.158203125
    assert (clip["pts"], clip["face"]) == ([[0, 0.5]], False) and hw == E.half(clip["format"],
                                                                               1920, 1080)


@pytest.mark.parametrize("picks, start", [("{}", "ValueError: "), ('[{"id": "c1"}]', "ValueError: ")])
def test_finish_refuses_bad_picks(kit, place, plain_video, picks, start):
    write_job(place, "job1", plain_video)
    result = engine(kit, place.env, "finish", "job1", "--picks", "-", input=picks)
    assert result.status == 1 and result.last()["message"].startswith(start)


def test_a_missing_job_is_a_plain_error_line(kit, place):
    result = engine(kit, place.env, "finish", "nojob", "--picks", "-", input="[]")
    assert result.status == 1 and result.last()["message"].startswith("FileNotFoundError: ")


def test_media_cuts_with_spare_seconds_and_reuses_its_file(kit, place, plain_video):
    words = [[0.1, 0.4, "Hello,"], [0.5, 0.8, "world"]]
    folder = write_job(place, "job1", plain_video)
    write_clips(folder, [dict(pick("c1", 1.2, 3.2), words=words, pts=[[0, 0.5]], face=False,
                              format="9:16", w=640, h=360, fps=30),
                         dict(pick("c2", 10.0, 11.0), words=[], pts=[[0, 0.5]], face=False,
                              format="1:1", w=640, h=360, fps=30)])
    first = engine(kit, place.env, "media", "job1", "c1")
    assert first.status == 0, first.out
    message = first.last()
    assert list(message) == ["t", "id", "file", "path", "lead", "size", "caps", "w", "h", "fps",
                             "dur"]
    path = os.path.join(folder, "c1.media.mp4")
    assert (message["file"], message["path"], message["lead"]) == ("c1.media.mp4", path, 1.2)
    assert (message["w"], message["h"], message["fps"]) == (640, 360, 30)
    assert message["dur"] == pytest.approx(1.2 + 2 + 2, abs=0.1)
    assert message["caps"]["bold"][0]["w"] == [[0.1, "Hello"]]
    assert not os.path.exists(os.path.join(folder, "c1.part.mp4"))
    made = os.stat(path).st_mtime_ns
    assert engine(kit, place.env, "media", "job1", "c1").last() == message
    assert os.stat(path).st_mtime_ns == made
    second = engine(kit, place.env, "media", "job1", "c2").last()
    assert second["lead"] == 2 and second["dur"] == pytest.approx(5, abs=0.1)
    gone = engine(kit, place.env, "media", "job1", "c9")
    assert gone.last() == {"t": "error", "message": "that clip is not in this job any more"}


def lime_pixels(path, at):
    frame = os.path.join(os.path.dirname(path), "frame.png")
    ffmpeg("-ss", str(at), "-i", path, "-frames:v", "1", frame)
    picture = cv2.imread(frame)
    b, g, r = (picture[..., k].astype(int) for k in range(3))
    lime = (g > 200) & (r > 150) & (r < 240) & (b < 110)
    return picture.shape, lime


def test_export_to_the_clips_folder(kit, place, plain_video):
    words = [[0.2, 0.6, "Big"], [0.6, 1.0, "news"], [1.0, 1.4, "today"]]
    folder = write_job(place, "job1", plain_video)
    write_clips(folder, [dict(pick("c1", 2.0, 4.0), words=words, pts=[[0, 0.3], [1, 0.6]],
                              face=True, format="9:16", w=640, h=360, fps=30)])
    result = engine(kit, place.env, "export", "job1", "c1", "--out", "auto")
    assert result.status == 0, result.out
    dest = os.path.join(place.home, "Movies", "Quillory Clips", "My talk")
    target = os.path.join(dest, "What.mp4")
    assert result.lines[0] == {"t": "pct", "k": "export", "id": "c1", "n": 1, "of": 1, "v": 0}
    saved = result.of("saved")[0]
    assert saved == {"t": "saved", "id": "c1", "path": target, "name": "What.mp4", "file": "",
                     "size": os.path.getsize(target)}
    assert result.last() == {"t": "done", "n": 1, "dir": dest}
    facts = ffprobe(target)
    picture = next(s for s in facts["streams"] if s["codec_type"] == "video")
    assert (picture["width"], picture["height"]) == (1080, 1920)
    assert float(facts["format"]["duration"]) == pytest.approx(2.0, abs=0.1)
    shape, lime = lime_pixels(target, 1.2)
    assert shape[:2] == (1920, 1080)
    assert lime[960:].sum() > 2000 and lime[:960].sum() == 0  # the stressed word's box, low down
    with open(os.path.join(folder, "c1.ass")) as f:
        assert "Hook" in f.read()
    assert os.listdir(os.path.join(folder, "fonts")) == ["Inter-Bold.ttf"]
    again = engine(kit, place.env, "export", "job1", "c1", "--out", "auto")
    assert again.of("saved")[0]["name"] == "What 2.mp4"


@pytest.mark.parametrize("fmt, size", [("1:1", (1080, 1080)), ("16:9", (1920, 1080))])
def test_export_of_two_clips_to_the_canvas(kit, place, plain_video, fmt, size):
    folder = write_job(place, "job1", plain_video)
    clips = [dict(pick(cid, 1.0, 2.0, title), words=[], pts=[[0, 0.5]], face=False, format=fmt,
                  w=640, h=360, fps=30) for cid, title in (("c1", "?#*"), ("c2", "Second one"))]
    write_clips(folder, clips)
    result = engine(kit, place.env, "export", "job1", "c1", "c2", "--out", "canvas",
                    "--captions", "off", "--hook", "0")
    assert result.status == 0, result.out
    assert [(m["name"], m["file"]) for m in result.of("saved")] == [
        ("01 Clip.mp4", "canvas/01 Clip.mp4"), ("02 Second one.mp4", "canvas/02 Second one.mp4")]
    assert [(m["n"], m["of"]) for m in result.of("pct") if m["v"] == 0] == [(1, 2), (2, 2)]
    assert not [n for n in os.listdir(folder) if n.endswith(".ass")]
    assert not os.path.exists(os.path.join(folder, "fonts"))
    picture = ffprobe(os.path.join(folder, "canvas", "02 Second one.mp4"))["streams"][0]
    assert (picture["width"], picture["height"]) == size


def test_export_of_a_missing_clip(kit, place, plain_video):
    folder = write_job(place, "job1", plain_video)
    write_clips(folder, [])
    result = engine(kit, place.env, "export", "job1", "c1", "--out", "canvas")
    assert result.last() == {"t": "error", "message": "that clip is not in this job any more"}


FFMPEG_WITHOUT_ASS = """#!/bin/sh
for word in "$@"; do
  case "$word" in *ass=*) echo "[AVFilterGraph @ 0x55] No such filter: 'ass'" >&2; exit 1;; esac
done
exec {real} "$@"
"""


@needs_namespace
def test_export_with_an_ffmpeg_that_cannot_draw_captions(kit, place, plain_video, tmp_path):
    folder = write_job(place, "job1", plain_video)
    write_clips(folder, [dict(pick("c1", 1.0, 2.0), words=[[0, 0.5, "hi"]], pts=[[0, 0.5]],
                              face=False, format="9:16", w=640, h=360, fps=30)])
    real, fake = tmp_path / "real-ffmpeg", tmp_path / "ffmpeg"
    real.write_text("")
    fake.write_text(FFMPEG_WITHOUT_ASS.format(real=real))
    fake.chmod(0o755)
    script = (f"mount --bind /usr/bin/ffmpeg {real}\nmount --bind {fake} /usr/bin/ffmpeg\n"
              f'exec /bin/bash {kit}/clip.sh "$@"')
    done = subprocess.run(["unshare", "-m", "/bin/sh", "-c", script, "sh", "export", "job1", "c1",
                           "--out", "canvas"], env=place.env, stdout=subprocess.PIPE, timeout=120)
    last = json.loads(done.stdout.decode().splitlines()[-1])
    assert (done.returncode, last) == (1, {"t": "error", "message":
                                           "captions need the full version of ffmpeg on this "
                                           "computer"})
