"""Quillory clipping engine.

Finds the best moments of a long video and cuts them into short framed clips with burned-in
captions. One process per step; it talks through its command line, its standard input (the picks
of "finish") and its standard output, where every line is one JSON message.

Sections: settings, messages, tools, algorithms, commands, main.
"""

import argparse
import base64
import bisect
import collections
import glob
import importlib.util
import json
import os
import platform
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import urllib.parse
import wave

# numpy and OpenCV are imported by the routines that use them: loading OpenCV takes most of a
# second, and "check", "look" and the first messages of "prepare" do not need it.


# ---------------------------------------------------------------------------------------------
# Settings

HERE = os.path.dirname(os.path.abspath(__file__))
HOME = os.path.expanduser("~")
CACHE = os.environ.get("QUILLORY_CLIP_CACHE") or os.path.join(
    HOME, "Library", "Caches", "Quillory", "clipping")
OUT = os.path.join(HOME, "Movies", "Quillory Clips")
KEEP_JOBS = 4
PAD = 2.0
SITES = ("youtube.com", "youtu.be", "vimeo.com", "twitch.tv")
MAX_LINK_HOURS = 4
PATHS = ("/opt/homebrew/opt/ffmpeg-full/bin", "/opt/homebrew/bin", "/usr/local/bin", "/usr/bin")
KIT = os.environ.get("QUILLORY_KIT") or os.path.join(HERE, "kit")
SPEECH = os.path.join(KIT, "speech")

JOB_ID = re.compile(r"[a-z0-9-]{4,40}")
FORMAT_CHOICE = "bv*[height<=1080][vcodec^=avc1]+ba[ext=m4a]/bv*[height<=1080]+ba/b[height<=1080]/b"
RETRY_WAITS = (4, 8)  # seconds before the second and the third download attempt
SHAPES = {"9:16": (1080, 1920), "1:1": (1080, 1080), "16:9": (1920, 1080)}
CASCADE_FOLDERS = ("/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades",
                   "/usr/local/share/opencv4/haarcascades",
                   "/opt/homebrew/share/opencv4/haarcascades")

# Face following: frames per second looked at, width of the grey analysis frame, and the
# mean grey-level difference of two 64 x 36 thumbnails that counts as a camera cut.
SAMPLE_FPS = 4
LOOK_WIDTH = 640
CUT_LEVEL = 26

# Caption styles: text size at a 1080-pixel short side, and the most words shown at a time.
Caption = collections.namedtuple("Caption", "size most")
CAPS = {"bold": Caption(size=104, most=3), "karaoke": Caption(size=92, most=4),
        "clean": Caption(size=64, most=5)}
# Inter Bold advance widths of the printable ASCII characters, in hundredths of the text size.
WIDE = [int(v) for v in """
    24 34 55 65 65 102 67 34 38 38 56 68 33 47 33 39
    67 43 63 65 68 62 65 58 65 65 33 34 68 68 68 56
    102 75 66 74 72 61 59 75 75 28 58 72 57 93 76 77
    65 78 66 65 67 73 75 104 74 73 66 38 39 38 49 48
    37 58 63 59 63 60 40 63 62 27 27 58 27 91 62 61
    63 63 41 56 37 62 60 85 58 60 57 47 37 47 68""".split()]
RATES = (23.976, 24, 25, 29.97, 30, 50, 59.94, 60)
VIDEO_ENDING = re.compile(r"\.(mp4|mov|m4v|webm|mkv|avi)$", re.IGNORECASE)


# ---------------------------------------------------------------------------------------------
# Messages

class Stop(Exception):
    """A problem the person can read and act on; its text is shown as it stands."""


def say(kind, **keys):
    """Writes one message line: "t" first, then the keys in the order given."""
    line = json.dumps({"t": kind, **keys}, ensure_ascii=False, separators=(", ", ": "))
    sys.stdout.buffer.write(line.encode("utf-8") + b"\n")
    sys.stdout.buffer.flush()


def needs(missing_list):
    if missing_list:
        raise Stop("needs " + ", ".join(missing_list) + " on this computer")


def job_folder(job):
    if not JOB_ID.fullmatch(job or ""):
        raise Stop("that is not a clipping job")
    return os.path.join(CACHE, job)


# ---------------------------------------------------------------------------------------------
# Tools

def executable(path):
    return os.path.isfile(path) and os.access(path, os.X_OK)


def macos_major():
    if sys.platform != "darwin":
        return 0
    try:
        return int(platform.mac_ver()[0].split(".")[0])
    except ValueError:
        return 0


def tool(name):
    """Full path of ffmpeg, ffprobe, whisper-cli or yt-dlp, or None when it is missing."""
    own = os.path.join(SPEECH, name) if name == "whisper-cli" else os.path.join(KIT, "bin", name)
    # The kit's builds are made for recent macOS only.
    if executable(own) and macos_major() >= 15:
        return own
    for folder in PATHS:
        path = os.path.join(folder, name)
        if executable(path):
            return path
    return shutil.which(name)


def model():
    """The speech model file: multilingual preferred, the largest first within each folder."""
    found = []
    for folder in (SPEECH, os.path.join(HERE, "models"),
                   os.path.join(HOME, "Bots", "local-clipping", "models"),
                   os.path.join(HOME, "Bots", "clipper", "models")):
        if not os.path.isdir(folder):
            continue
        files = [f for f in glob.glob(os.path.join(glob.escape(folder), "ggml-*.bin"))
                 if os.path.isfile(f)]
        found += sorted(files, key=os.path.getsize, reverse=True)
    for path in found:
        if ".en" not in os.path.basename(path):
            return path
    return found[0] if found else None


def have_opencv():
    """Whether OpenCV and numpy are there as module files, found without loading them; the
    launcher has just loaded both, and face following names them when they fail to load."""
    for name in ("cv2", "numpy"):
        found = importlib.util.find_spec(name)
        if found is None or not (found.origin and os.path.isfile(found.origin)):
            return False
    return True


def opencv():
    """OpenCV and numpy, for face following."""
    try:
        import cv2
        import numpy
    except ImportError:
        needs(["OpenCV for Python"])
    return cv2, numpy


def missing(links):
    """What this computer lacks for the work, in the order the page shows it."""
    lacks = []
    if not tool("ffmpeg") or not tool("ffprobe"):
        lacks.append("ffmpeg")
    if not tool("whisper-cli"):
        lacks.append("whisper.cpp")
    elif not model():
        lacks.append("a whisper speech model")
    if not have_opencv():
        lacks.append("OpenCV for Python")
    if links and not tool("yt-dlp"):
        lacks.append("yt-dlp")
    return lacks


_children = set()


def _start(cmd, **kw):
    """Starts a tool; a tool that cannot be started is reported like one that failed at once."""
    try:
        child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, **kw)
    except OSError as e:
        return None, e.strerror or str(e)
    _children.add(child)
    return child, None


def _reap(child):
    if child.poll() is None:
        child.kill()
    child.wait()
    _children.discard(child)


def last_line(text):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


class Failed(Stop):
    """A tool that ended badly; `said` holds its error text when that was read apart."""

    def __init__(self, text, said=""):
        super().__init__(text)
        self.said = said


def failed(what, said):
    return Failed(f"{what}: {last_line(said)[:200] or 'stopped early'}", said)


def run(cmd, what, cwd=None):
    """Runs a tool to its end and answers its output as bytes; a failure stops the step."""
    child, problem = _start(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
    if child is None:
        raise Stop(f"{what}: {problem[:200]}")
    try:
        out, err = child.communicate()
    finally:
        _reap(child)
    if child.returncode != 0:
        raise failed(what, err.decode("utf-8", "replace"))
    return out


def number(text):
    value = float(text)
    return int(value) if value.is_integer() else value


def follow(cmd, what, pattern, report, cwd=None, every=0.0, apart=False):
    """Runs a tool, reporting each progress match at most once every `every` seconds; a failure
    stops the step with the tool's last words.

    Most tools mix progress and problems in one output, and the last problem seen is told. With
    `apart`, progress comes alone on standard output (ffmpeg's -progress), its other lines are
    ignored, and the error text is read beside it to be told as `run` tells it."""
    child, problem = _start(cmd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE if apart else subprocess.STDOUT, cwd=cwd)
    if child is None:
        raise Stop(f"{what}: {problem[:200 if apart else 220]}")
    progress = re.compile(pattern)
    tail = collections.deque(maxlen=6)
    said = []
    if apart:
        listener = threading.Thread(target=lambda: said.append(child.stderr.read()), daemon=True)
        listener.start()
    shown = float("-inf")  # the first progress is always told
    try:
        for raw in child.stdout:
            # Some tools redraw their progress with carriage returns.
            for line in raw.decode("utf-8", "replace").split("\r"):
                line = line.strip()
                found = progress.search(line)
                if found:
                    now = time.monotonic()
                    if now - shown >= every:
                        shown = now
                        report(number(found.group(1)))
                elif line and not apart:
                    tail.append(line)
        child.wait()
        if apart:
            listener.join()
    finally:
        _reap(child)
    if child.returncode != 0:
        if apart:
            raise failed(what, b"".join(said).decode("utf-8", "replace"))
        loud = [line for line in tail if "error" in line.lower()]
        detail = (loud or list(tail) or ["stopped early"])[-1]
        raise Failed(f"{what}: {detail[:220]}")


def standard(rate):
    """The nearest usual frame rate; a missing or zero rate counts as 30."""
    if not rate:
        return 30
    return min(RATES, key=lambda usual: abs(usual - rate))


def fraction(text):
    top, _, bottom = (text or "30/1").partition("/")
    top, bottom = float(top or 0), float(bottom or 1)
    return 30.0 if bottom == 0 else top / bottom


def probe_facts(report):
    """Turns ffprobe's JSON into the picture's upright size, frame rate, length and sound."""
    streams = report.get("streams") or []
    picture = next((s for s in streams if s.get("codec_type") == "video"
                    and not (s.get("disposition") or {}).get("attached_pic")), None)
    if picture is None:
        raise Stop("this file has no picture in it")
    w, h = int(picture.get("width") or 0), int(picture.get("height") or 0)
    turns = [d["rotation"] for d in picture.get("side_data_list") or [] if "rotation" in d]
    if turns and abs(int(float(turns[0]))) % 180 == 90:
        w, h = h, w
    dur = (report.get("format") or {}).get("duration") or picture.get("duration") or 0
    return {"w": w, "h": h, "fps": standard(fraction(picture.get("avg_frame_rate"))),
            "dur": float(dur), "sound": any(s.get("codec_type") == "audio" for s in streams)}


def probe(path):
    out = run([tool("ffprobe") or "ffprobe", "-v", "error", "-print_format", "json",
               "-show_streams", "-show_format", path], "this video could not be read")
    return probe_facts(json.loads(out.decode("utf-8", "replace") or "{}"))


def shot(path, at, filt, quality=5):
    """One JPEG frame as a data URL, or the empty text when none could be taken."""
    cmd = [tool("ffmpeg") or "ffmpeg", "-loglevel", "error", "-ss", f"{max(at, 0):.3f}", "-i", path,
           "-frames:v", "1", "-vf", filt, "-q:v", str(quality), "-f", "image2pipe",
           "-c:v", "mjpeg", "-"]
    try:
        picture = run(cmd, "the picture could not be taken")
    except Stop:
        return ""
    return "data:image/jpeg;base64," + base64.b64encode(picture).decode("ascii") if picture else ""


def cascade(name):
    """The path of a Haar cascade in OpenCV's own folder, wherever this OpenCV keeps it."""
    cv2, _ = opencv()
    folders = [getattr(getattr(cv2, "data", None), "haarcascades", "")] + list(CASCADE_FOLDERS)
    for folder in folders:
        path = os.path.join(folder, name)
        if folder and os.path.isfile(path):
            return path
    needs(["OpenCV for Python"])


def usable_cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # macOS has no affinity call
        return os.cpu_count() or 1


class FaceFinder:
    """The frontal and profile detectors of one thread: a detector keeps working buffers of its
    own, so threads must not share one."""

    def __init__(self, front, side, smallest):
        self.cv2, _ = opencv()
        self.front = self.cv2.CascadeClassifier(front)
        self.side = self.cv2.CascadeClassifier(side)
        self.size = (smallest, smallest)

    def faces(self, frame):
        """Face middles and widths as shares of the frame width; profiles only without a
        front."""
        width = frame.shape[1]
        found = self.front.detectMultiScale(frame, scaleFactor=1.1, minNeighbors=5,
                                            minSize=self.size)
        if len(found):
            return [((x + w / 2) / width, w / width) for x, y, w, h in found]
        found = [((x + w / 2) / width, w / width) for x, y, w, h in self.side.detectMultiScale(
            frame, scaleFactor=1.1, minNeighbors=5, minSize=self.size)]
        mirrored = self.side.detectMultiScale(self.cv2.flip(frame, 1), scaleFactor=1.1,
                                              minNeighbors=5, minSize=self.size)
        return found + [((width - x - w / 2) / width, w / width) for x, y, w, h in mirrored]


def analysis_height(w, h):
    return int(round(LOOK_WIDTH * h / w / 2)) * 2


def analysis_frames(src, s, e, tall):
    """The ffmpeg command that writes the grey analysis frames of the stretch from s to e."""
    return [tool("ffmpeg") or "ffmpeg", "-loglevel", "error", "-ss", f"{s:.3f}", "-t",
            f"{e - s:.3f}", "-i", src, "-an", "-vf",
            f"fps={SAMPLE_FPS},scale={LOOK_WIDTH}:{tall}", "-pix_fmt", "gray", "-f", "rawvideo",
            "-"]


def cut_thumb(frame):
    cv2, np = opencv()
    return cv2.resize(frame, (64, 36), interpolation=cv2.INTER_LINEAR).astype(np.int16)


def is_cut(thumb, before):
    """Whether a frame starts a new shot, by its cut thumbnail and the previous frame's."""
    _, np = opencv()
    return before is None or np.abs(thumb - before).mean() > CUT_LEVEL


def track(src, s, e, w, h, workers=None):
    """Follows the main face from s to e: (framing points, whether a face was followed).

    Frames are independent until the shots are built, so ffmpeg decodes ahead while `workers`
    threads search them (one per usable core, at most 8, as each holds two detectors of its
    own); at most two frames per thread wait, which bounds the memory."""
    import concurrent.futures  # its logging import costs every step 10 ms at start
    cv2, np = opencv()
    workers = workers or min(usable_cores(), 8)
    front = cascade("haarcascade_frontalface_alt2.xml")
    side = cascade("haarcascade_profileface.xml")
    tall = analysis_height(w, h)
    smallest = max(tall // 14, 24)
    size = LOOK_WIDTH * tall
    mine = threading.local()

    def search(frame):
        if not hasattr(mine, "finder"):
            mine.finder = FaceFinder(front, side, smallest)
        return mine.finder.faces(frame)

    shots, detections, waiting, before = [], [], collections.deque(), None
    # One OpenCV thread per search: its own pool would fight ours and ffmpeg for the cores, and
    # its threads hand back several faces of a frame in a different order from run to run.
    opencv_threads = cv2.getNumThreads()
    cv2.setNumThreads(1)
    child, _ = _start(analysis_frames(src, s, e, tall), stdout=subprocess.PIPE,
                      stderr=subprocess.DEVNULL)
    try:
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            while child is not None:
                data = child.stdout.read(size)
                if len(data) != size:
                    break  # a failed decode is not reported: the frames read so far are used
                frame = np.frombuffer(data, np.uint8).reshape(tall, LOOK_WIDTH)
                thumb = cut_thumb(frame)
                if is_cut(thumb, before):
                    shots.append(len(detections) + len(waiting))
                before = thumb
                waiting.append(pool.submit(search, frame))
                if len(waiting) > 2 * workers:
                    detections.append(waiting.popleft().result())
            detections += [found.result() for found in waiting]
    finally:
        if child is not None:
            _reap(child)
        cv2.setNumThreads(opencv_threads)
    return framing(shots, len(detections), detections)


def thumb_time(dur):
    return min(dur * 0.12, 60)


def tidy(current):
    """Keeps the newest job folders besides the current one; files in the cache stay."""
    if not os.path.isdir(CACHE):
        return
    others = []
    for entry in os.scandir(CACHE):
        if entry.is_dir(follow_symlinks=False) and entry.path != current:
            try:
                others.append((entry.stat(follow_symlinks=False).st_mtime, entry.path))
            except OSError:
                pass
    others.sort(reverse=True)
    for _, path in others[KEEP_JOBS - 1:]:
        shutil.rmtree(path, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# Algorithms

def words_pattern(words, start="", end=r"\b"):
    return re.compile(start + r"(?:" + "|".join(words) + r")" + end, re.IGNORECASE)


HOOK = words_pattern([
    "secret", "never", "nobody", "no one", "everyone", "everybody", "biggest", "worst", "best",
    "crazy", "insane", "mistake", "wrong", "truth", "actually", "why", "how to", "the reason",
    "changed", "stop", "imagine", "problem", "lie", "wish", "realized", "realised", "million",
    "billion", "thousand", "percent", "first time", "most people", "the one thing", "here's",
    "what if", "turns out", "honestly", "regret", "failed", "quit", "fired", "scared", "love",
    "hate"], start=r"\b")
FEEL = words_pattern([
    "oh my god", "omg", "wow", "what the", "no way", "let's go", "yes+", "wait", "holy", "bro",
    "dude", "come on", "unbelievable", "goal", "win", "won", "lost", "haha"], start=r"\b")
WEAK = words_pattern([
    "and", "so", "but", "or", "because", "which", "that", "he", "she", "it", "they", "them",
    "this is", "those", "then", "also", "um", "uh", "yeah", "okay", "ok", "right", "like"],
    start=r"^")
RUDE = re.compile(r"[^\W_]*(?:fuck|shit|bitch|cunt|bastard)[^\W_]*|\bass(?:hole)?\b",
                  re.IGNORECASE)
FILL = re.compile(r"^(?:(?:and|so|but|um|uh|yeah|okay|ok|well|like|right|you know|i mean|now|oh)"
                  r"\b[, ]*)+", re.IGNORECASE)
SMALL = frozenset("""a an and are as at be been but by can could did do does for from had has
    have he her him his i if in into is it its just like me my no not of on or our out she so that
    the their them then there they this to up us was we were what when which who will with would
    you your i'm it's that's don't gonna got get go going really very about because yeah okay um
    uh""".split())
YOU = re.compile(r"\b(?:you|your)\b", re.IGNORECASE)
DIGIT = re.compile(r"\d")
WORDLIKE = re.compile(r"\w")
SENTENCE_END = re.compile(r"[.!?…][\"')]?$")

RANGE = {"auto": (18, 58), "30": (12, 29.5), "60": (30, 60), "90": (60, 90)}
LOUD_WEIGHT = {"gaming": 0.42, "sports": 0.5}
LOUD_KINDS = ("gaming", "sports")
# What a stretch's value is made of. The five parts of a sentence stretch add up to 1 (loudness
# is mixed in by LOUD_WEIGHT); the opening sentence earns its part by hook words, a question, a
# number and "you", and loses it for a weak start or a start in mid-thought; the ending counts
# an end mark and the pause after it. Loud stretches and titles are valued on their own (a title
# sentence loses for each word away from eight, and the later it comes in the stretch).
WEIGHTS = {
    "hook": 0.40, "rich": 0.24, "end": 0.14, "pace": 0.12, "talk": 0.10,
    "hook_word": 0.3, "hook_words_most": 0.6, "question": 0.25, "number": 0.15, "you": 0.1,
    "weak_start": 0.3, "mid_thought": 0.15,
    "end_mark": 0.6, "pause_after": 0.4,
    "loud_base": 0.30, "loud_lift": 0.55, "loud_off_kind": 0.12,
    "title_hook_word": 1.2, "title_question": 0.8, "title_length": 0.12,
    "title_later": 0.07, "title_weak_start": 0.7, "title_rude_word": 4,
}


def whisper_words(report):
    """Words [start, end, text] from whisper-cli's JSON, without sound tags."""
    words = []
    for entry in report.get("transcription") or []:
        text = str(entry.get("text") or "").strip()
        offsets = entry.get("offsets") or {}
        start = float(offsets.get("from") or 0) / 1000
        end = float(offsets.get("to") or 0) / 1000
        if not text or text[0] in "[(*♪" or text[-1] in "])*♪":
            continue
        if not WORDLIKE.search(text) and words:
            words[-1][2] += text  # punctuation belongs to the word before it
            continue
        end = min(max(end, start + 0.08), start + 2.0)
        words.append([round(start, 3), round(end, 3), text])
    return words


def loudness(blocks):
    """Loudness per half second, from 0 to 1.3, of 16 kHz mono 16-bit samples arriving in
    blocks (bytes); each block is cut to whole half seconds, and one shorter than that counts
    as one short half second by itself."""
    import numpy as np
    window = 8000
    values = []
    for block in blocks:
        samples = np.frombuffer(block, dtype="<i2")
        whole = len(samples) // window * window
        if whole:
            # A minute at a time keeps the floating-point copy small.
            for at in range(0, whole, window * 120):
                part = samples[at:min(at + window * 120, whole)].astype(np.float64)
                part = part.reshape(-1, window)
                rms = np.sqrt(np.einsum("ij,ij->i", part, part) / window)
                values.append(np.log10(rms + 10))
        elif len(samples):
            part = samples.astype(np.float64)
            values.append(np.log10(np.sqrt(np.mean(part * part))[None] + 10))
    if not values:
        return np.zeros(1)
    values = np.concatenate(values)
    lo, hi = np.percentile(values, [10, 98])
    return np.clip((values - lo) / max(hi - lo, 0.001), 0, 1.3)


def sentences(words):
    """Groups words into sentences at end marks, pauses over 0.9 s, or 32 words."""
    found, current = [], []
    for k, word in enumerate(words):
        current.append(word)
        last = k + 1 == len(words)
        if (last or SENTENCE_END.search(word[2]) or words[k + 1][0] - word[1] > 0.9
                or len(current) >= 32):
            found.append({"a": current[0][0], "b": current[-1][1],
                          "text": " ".join(w[2] for w in current), "n": len(current)})
            current = []
    return found


def span(energy, a, b):
    """The energy values between two times, at least one when inside the audio."""
    first = int(2 * a)
    return energy[first:max(int(2 * b), first + 1)]


def percentile(values, q):
    """numpy's linear percentile, without its overhead for the many small slices here."""
    import numpy as np
    ordered = np.sort(values)
    rank = q / 100 * (len(ordered) - 1)
    low = int(rank)
    high = min(low + 1, len(ordered) - 1)
    return float(ordered[low] + (ordered[high] - ordered[low]) * (rank - low))


class Matches:
    """Counts a word pattern's matches in the joined text of sentences i to j.

    The whole transcript is searched once. This equals searching each stretch on its own
    because no alternative of HOOK or FEEL begins with a later word of another alternative of
    the same pattern, so a match that crosses a stretch's edge never hides one inside it."""

    def __init__(self, pattern, said):
        self.whole = " ".join(s["text"] for s in said)
        self.starts, at = [], 0
        for s in said:
            self.starts.append(at)
            at += len(s["text"]) + 1
        self.ends = [start + len(s["text"]) for start, s in zip(self.starts, said)]
        found = [(m.start(), m.end()) for m in pattern.finditer(self.whole)]
        self.match_starts = [a for a, _ in found]
        self.match_ends = [b for _, b in found]

    def text(self, i, j):
        return self.whole[self.starts[i]:self.ends[j]]

    def count(self, i, j):
        first = bisect.bisect_left(self.match_starts, self.starts[i])
        last = bisect.bisect_right(self.match_ends, self.ends[j])
        return max(last - first, 0)


def hook_value(said, i):
    s = said[i]
    first = s["text"]
    if s["n"] < 6 and i + 1 < len(said):
        first += " " + said[i + 1]["text"]
    w = WEIGHTS
    value = min(w["hook_word"] * len(HOOK.findall(first)), w["hook_words_most"])
    value += w["question"] * ("?" in first) + w["number"] * bool(DIGIT.search(first))
    value += w["you"] * bool(YOU.search(first))
    value -= w["weak_start"] * bool(WEAK.match(s["text"]))
    if i > 0:
        before = said[i - 1]
        if s["a"] - before["b"] < 0.12 and not before["text"].endswith((".", "!", "?")):
            value -= w["mid_thought"]
    return value


def moments(words, energy, dur, length="auto", kind="podcast"):
    """Ranks stretches of whole sentences (and loud stretches) as clips: (moments, want)."""
    import numpy as np
    energy = np.asarray(energy, dtype=np.float64)
    lo, hi = RANGE.get(length, RANGE["auto"])
    lo = min(lo, max(dur * 0.5, 3))
    mean = float(energy.mean()) if len(energy) else 0.0
    loud = LOUD_WEIGHT.get(kind, 0.18)
    said = sentences(words)
    hooks, feels = Matches(HOOK, said), Matches(FEEL, said)
    w = WEIGHTS
    candidates = []
    for i in range(len(said)):
        hook = min(max(hook_value(said, i), 0), 1)
        n, talk = 0, 0.0
        for j in range(i, len(said)):
            n += said[j]["n"]
            talk += said[j]["b"] - said[j]["a"]
            ln = said[j]["b"] - said[i]["a"]
            if ln > hi:
                break
            if ln < lo:
                continue
            text = hooks.text(i, j)
            e = span(energy, said[i]["a"], said[j]["b"])
            peak = min(max((percentile(e, 90) - mean) * 1.6, 0), 1) if len(e) else 0
            rich = min((hooks.count(i, j) + 1.3 * feels.count(i, j)) / max(n / 22, 1.5), 1)
            after = said[j + 1]["a"] - said[j]["b"] if j + 1 < len(said) else 2
            end = (w["end_mark"] * any(mark in text[-2:] for mark in ".!?")
                   + w["pause_after"] * min(after, 1))
            pace = 1 - min(abs(n / ln - 2.9) / 2.4, 1)
            value = ((1 - loud) * (w["hook"] * hook + w["rich"] * rich + w["end"] * end
                                   + w["pace"] * pace + w["talk"] * talk / ln) + loud * peak)
            candidates.append((float(value), said[i]["a"], said[j]["b"], text, i, j))
    if kind in LOUD_KINDS or (dur > 0 and len(words) / dur < 0.35):
        candidates += loud_stretches(words, energy, dur, lo, hi, mean, kind)
    want = min(15, max(3, round(dur / 240)))
    found = []
    for number, (value, a, b, text, i, j) in enumerate(select(candidates, 2 * want), 1):
        following = said[j + 1]["a"] if 0 <= j < len(said) - 1 else dur
        before = said[i - 1]["b"] if i > 0 else 0
        found.append({
            "id": f"c{number}",
            "start": round(max(a - min(0.2, max((a - before) / 2, 0)), 0), 2),
            "end": round(min(b + min(0.45, max((following - b) / 2, 0.05)), dur), 2),
            "score": round(min(98, 46 + 56 * value)),
            "title": title(said[i:j + 1] if i >= 0 else [], text, kind),
            "text": text[:1400],
        })
    return found, want


def select(candidates, limit):
    """The best candidates that overlap every better kept one by less than a second."""
    kept = []
    for candidate in sorted(candidates, key=lambda c: -c[0]):
        if all(min(candidate[2], k[2]) - max(candidate[1], k[1]) < 1.0 for k in kept):
            kept.append(candidate)
            if len(kept) >= limit:
                break
    return kept


def loud_stretches(words, energy, dur, lo, hi, mean, kind):
    """Candidates around the loudest half seconds, for games, sports and quiet videos."""
    import numpy as np
    length = min(max((lo + min(hi, lo + 25)) / 2, 5), dur)
    starts = [w[0] for w in words]
    found = []
    for c in np.argsort(-energy, kind="stable")[:400]:
        a = max(0, min(c / 2 - 0.62 * length, dur - length))
        e = span(energy, a, a + length)
        lift = min(max((percentile(e, 92) - mean) * 1.5, 0), 1) if len(e) else 0
        value = (WEIGHTS["loud_base"] + WEIGHTS["loud_lift"] * lift
                 - (0 if kind in LOUD_KINDS else WEIGHTS["loud_off_kind"]))
        inside = words[bisect.bisect_left(starts, a):bisect.bisect_left(starts, a + length)]
        found.append((float(value), float(a), float(a + length),
                      " ".join(w[2] for w in inside), -1, -1))
    return found


def title(said, text, kind):
    """A short title line from a stretch's best sentence."""
    best, bar, w = None, -9, WEIGHTS
    for k, s in enumerate(said):
        t = FILL.sub("", s["text"], count=1).strip(" ,.-?!")
        count = len(t.split())
        if count < 3:
            continue
        value = (w["title_hook_word"] * len(HOOK.findall(t))
                 + w["title_question"] * ("?" in s["text"])
                 - w["title_length"] * abs(count - 8) - w["title_later"] * k
                 - w["title_weak_start"] * bool(WEAK.match(t))
                 - w["title_rude_word"] * len(RUDE.findall(t)))
        if value > bar:
            bar, best = value, t + ("?" if s["text"].rstrip().endswith("?") else "")
    if best is None:
        best = FILL.sub("", text, count=1).strip(" ,.-")
        if not best:
            best = "Big moment" if kind in LOUD_KINDS else "Clip"
    if len(best) > 52:
        clause = re.search(r"[,;:—](?=\s)", best)
        cut = (best[:clause.start()] if clause else best).strip(" ,;:—")
        if not 18 <= len(cut) <= 52:
            run = []
            for word in best.split():
                if run and len(" ".join(run)) + len(word) > 50:
                    break
                run.append(word)
            while len(run) > 3 and run[-1].lower().strip(",.") in SMALL:
                run.pop()
            cut = " ".join(run)
        best = cut.strip(" ,")
    return best[:1].upper() + best[1:]


# Framing

def half(fmt, w, h):
    """Half the cut-out's width as a share of the picture's width (0.5: all of it fits)."""
    across, down = (float(v) for v in fmt.split(":"))
    return min(0.5, (h * across / down) / w / 2)


def where(pts, t):
    """The framing path's position at time t."""
    for (t0, x0), (t1, x1) in zip(pts, pts[1:]):
        if t0 <= t <= t1:
            return x1 if t1 == t0 else x0 + (x1 - x0) * (t - t0) / (t1 - t0)
    return pts[-1][1] if t > pts[-1][0] else pts[0][1]


def running_median(values, reach=5):
    import numpy as np
    return np.array([np.median(values[max(0, k - reach):k + reach + 1])
                     for k in range(len(values))])


def moving_average(values, size=9):
    import numpy as np
    padded = np.pad(values, size // 2, mode="edge")
    return np.convolve(padded, np.ones(size) / size, mode="valid")


def shot_points(start, count, found):
    """Framing points of one shot: `count` frames from frame `start`, with the detections
    (frame, middle, width) in frame order. Answers (points, whether a face was followed)."""
    import numpy as np
    groups = []
    for detection in found:
        home = next((g for g in groups if abs(g[-1][1] - detection[1]) < 0.10), None)
        if home is None:
            groups.append([detection])
        else:
            home.append(detection)
    t0 = start / SAMPLE_FPS
    if not groups:
        return [(t0, 0.5)], False
    face = max(groups, key=lambda g: sum(d[2] for d in g))  # the first on a tie
    seen = {}
    for frame, x, _ in face:
        seen[frame] = x  # the later detection wins
    if len(seen) < max(2, 0.2 * count):
        return [(t0, 0.5)], False  # not a steady face
    known = sorted(seen)
    frames = np.arange(start, start + count)
    xs = running_median(np.interp(frames, known, [seen[f] for f in known]))
    if xs.max() - xs.min() < 0.07:
        return [(t0, float(np.median(xs)))], True
    xs = moving_average(xs)
    points = [(t0, float(xs[0]))]
    for q in range(SAMPLE_FPS, count, SAMPLE_FPS):
        if abs(xs[q] - points[-1][1]) > 0.012:
            hold = t0 + (q - SAMPLE_FPS) / SAMPLE_FPS
            if hold > points[-1][0] + 0.01:
                points.append((hold, points[-1][1]))  # still until a second before it moves
            points.append((t0 + q / SAMPLE_FPS, float(xs[q])))
    return points, True


def framing(shots, frames, detections):
    """The whole framing path from shot starts (frame numbers) and per-frame detections."""
    pts, face = [], False
    for k, start in enumerate(shots):
        end = shots[k + 1] if k + 1 < len(shots) else frames
        found = [(f, x, w) for f in range(start, end) for x, w in detections[f]]
        points, steady = shot_points(start, end - start, found)
        face = face or steady
        if pts:
            # Hold the frame until just before the cut, then jump.
            pts.append((max(start / SAMPLE_FPS - 0.002, pts[-1][0]), pts[-1][1]))
        pts += points
    if not pts:
        return [[0, 0.5]], False
    return [[round(t, 3), round(x, 4)] for t, x in pts], face


# Captions

def wide(text):
    """Width of a text in Inter Bold, in text sizes."""
    return sum(WIDE[ord(c) - 32] if 32 <= ord(c) <= 126 else 75 for c in text) / 100


def room(style, W, H):
    """How many text sizes fit across 90% of the frame."""
    return W * 0.9 / (CAPS[style].size * min(W, H) / 1080)


def line_width(words, style):
    text = " ".join(w[2] for w in words)
    return wide(text.upper()) + 0.5 if style == "bold" else wide(text)


def stress_key(word):
    return re.sub(r"[^\w']", "", word.lower())


def phrases(words, style, W, H):
    """Caption phrases {"a", "b", "words", "hi"} that each fit on one line."""
    most, fit = CAPS[style].most, room(style, W, H)
    groups, current = [], []
    for k, word in enumerate(words):
        current.append(word)
        after = words[k + 1] if k + 1 < len(words) else None
        if (after is None or len(current) >= most or word[2].endswith(tuple(".!?,;:"))
                or after[0] - word[1] > 0.45
                or sum(len(w[2]) for w in current) + len(after[2]) > 20
                or line_width(current + [after], style) > fit):
            groups.append(current)
            current = []
    found = []
    for k, group in enumerate(groups):
        keys = [stress_key(w[2]) for w in group]
        hi = max(range(len(group)), key=lambda i: (keys[i] not in SMALL, len(keys[i]), i))
        if k + 1 < len(groups):
            end = min(groups[k + 1][0][0], group[-1][1] + 0.6)
        else:
            end = group[-1][1] + 0.3
        found.append({"a": group[0][0], "b": end, "words": group, "hi": hi})
    return found


def safe(text):
    return re.sub(r"[{}\\\r\n]", "", text)


def bare(text):
    return safe(re.sub(r"[.,;:]+$", "", text))


def clock(t):
    """An ASS time stamp, H:MM:SS.cc. The hundredths are the time's own rounding to two
    decimals: scaling by 100 first would round 16.765000000000000568 as 1676.5, down to even."""
    centis = int(f"{max(t, 0):.2f}".replace(".", ""))
    hours, centis = divmod(centis, 360000)
    minutes, centis = divmod(centis, 6000)
    return f"{hours}:{minutes:02d}:{centis // 100:02d}.{centis % 100:02d}"


def two_lines(text):
    """A long title split where its two lines are most alike in length."""
    words = text.split()
    if len(text) < 22 or len(words) < 3:
        return text
    split = min(range(1, len(words)), key=lambda k: abs(len(" ".join(words[:k]))
                                                        - len(" ".join(words[k:]))))
    return " ".join(words[:split]) + "\\N" + " ".join(words[split:])


def caps_for_page(words, W, H):
    """The phrases of every style, as the page previews them."""
    return {style: [{"a": round(p["a"], 3), "b": round(p["b"], 3), "hi": p["hi"],
                     "w": [[w[0], (safe if style == "clean" else bare)(w[2])] for w in p["words"]]}
                    for p in phrases(words, style, W, H)] for style in CAPS}


STYLE_FORMAT = ("Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour,"
                " BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle,"
                " BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding")
EVENT_FORMAT = "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"
# The subtitle styles, sizes at a 1080-pixel short side, colours as &HAABBGGRR. The vertical
# margin is a share of the frame's height, the first for frames taller than wide: captions sit
# higher in tall frames, clear of the buttons that apps lay over them.
AssStyle = collections.namedtuple("AssStyle", "name size primary secondary outline_colour back "
                                  "border_style outline alignment margin_l margin_r margin_v")
CAPTION_LINE, HOOK_LINE = (0.24, 0.10), (0.15, 0.15)
ASS_STYLES = (
    AssStyle("Bold", 104, "&H00EFF2F2", "&H00EFF2F2", "&H00000000", "&H00000000", border_style=1,
             outline=5, alignment=2, margin_l=60, margin_r=60, margin_v=CAPTION_LINE),
    AssStyle("BoldHi", 104, "&H000C0B0B", "&H000C0B0B", "&H002EFFC8", "&H002EFFC8",
             border_style=3, outline=9, alignment=2, margin_l=60, margin_r=60,
             margin_v=CAPTION_LINE),
    AssStyle("Karaoke", 92, "&H00EFF2F2", "&H00EFF2F2", "&H00000000", "&H00000000",
             border_style=1, outline=5, alignment=2, margin_l=60, margin_r=60,
             margin_v=CAPTION_LINE),
    AssStyle("Clean", 64, "&H00EFF2F2", "&H00EFF2F2", "&H50000000", "&H00000000", border_style=1,
             outline=2, alignment=2, margin_l=60, margin_r=60, margin_v=CAPTION_LINE),
    AssStyle("Hook", 72, "&H000C0B0B", "&H000C0B0B", "&H00EFF2F2", "&H00EFF2F2", border_style=3,
             outline=16, alignment=8, margin_l=80, margin_r=80, margin_v=HOOK_LINE),
)


def ass(clip, W, H, style, hook):
    """The whole subtitle file for a clip, or the empty text when there is nothing to draw."""
    k = min(W, H) / 1080
    lines = []
    for look in ASS_STYLES:
        margin_v = int(H * look.margin_v[0 if H > W else 1])
        lines.append(f"Style: {look.name},Inter,{int(look.size * k)},{look.primary},"
                     f"{look.secondary},{look.outline_colour},{look.back},-1,0,0,0,100,100,0,0,"
                     f"{look.border_style},{int(look.outline * k)},0,{look.alignment},"
                     f"{int(look.margin_l * k)},{int(look.margin_r * k)},{int(margin_v * k)},1")
    events = []

    def event(layer, a, b, name, text):
        events.append(f"Dialogue: {layer},{clock(a)},{clock(b)},{name},,0,0,0,,{text}")

    title = clip.get("title") or ""
    if hook and title:
        length = clip["end"] - clip["start"]
        event(2, 0, min(3, length), "Hook", "{\\fad(0,160)}" + two_lines(safe(title)))
    if style in CAPS:
        size = int(CAPS[style].size * k)
        fit = room(style, W, H)
        for p in phrases(clip.get("words") or [], style, W, H):
            by = fit / line_width(p["words"], style)
            shrink = "{\\fs" + str(int(size * by)) + "}" if by < 1 else ""
            texts = [w[2] for w in p["words"]]
            if style == "bold":
                shown = [bare(t).upper() for t in texts]
                shown[p["hi"]] = ("{\\rBoldHi}" + shrink + "\\h" + shown[p["hi"]] + "\\h{\\r}"
                                  + shrink)
                event(0, p["a"], p["b"], "Bold", shrink + "\\h".join(shown))
            elif style == "karaoke":
                for i, word in enumerate(p["words"]):
                    b = p["words"][i + 1][0] if i + 1 < len(p["words"]) else p["b"]
                    lit = " ".join(("{\\c&H2EFFC8&}" if n <= i else "{\\c&HEFF2F2&}")
                                   + bare(t).lower() for n, t in enumerate(texts))
                    event(0, word[0], b, "Karaoke", shrink + lit)
            else:
                event(0, p["a"], p["b"], "Clean", shrink + " ".join(safe(t) for t in texts))
    if not events:
        return ""
    head = ["[Script Info]", "ScriptType: v4.00+", f"PlayResX: {W}", f"PlayResY: {H}",
            "WrapStyle: 0", "ScaledBorderAndShadow: yes", "", "[V4+ Styles]", STYLE_FORMAT]
    return "\n".join(head + lines + ["", "[Events]", EVENT_FORMAT] + events) + "\n"


# Export

def path_expr(pts):
    """The framing path's x as an ffmpeg expression in t, a balanced tree of tests."""
    if len(pts) == 1:
        return f"{pts[0][1]:.4f}"

    def part(lo, hi):
        if hi - lo == 1:
            (t0, x0), (t1, x1) = pts[lo], pts[hi]
            if t1 - t0 < 0.0001 or abs(x1 - x0) < 0.00001:
                return f"{x1:.4f}"
            return f"({x0:.4f}+({x1 - x0:.5f})*clip((t-{t0:.3f})/{t1 - t0:.3f},0,1))"
        middle = (lo + hi) // 2
        return f"if(lt(t,{pts[middle][0]:.3f}),{part(lo, middle)},{part(middle, hi)})"

    return f"if(lt(t,{pts[-1][0]:.3f}),{part(0, len(pts) - 1)},{pts[-1][1]:.4f})"


def clean_name(text):
    """A file name that every system accepts, from a title."""
    text = re.sub(r'[/\\:*?"<>|#\x00-\x1f\x7f-\x9f]', " ", text)
    text = re.sub(r"\s+", " ", text).strip(" .")[:70]
    return text or "Clip"


def plain(name):
    """A display name without its video ending."""
    return VIDEO_ENDING.sub("", name)


# ---------------------------------------------------------------------------------------------
# Commands

def do_check(args):
    found = model()
    say("check", missing=missing(True), english=bool(found) and ".en" in os.path.basename(found))


def do_look(args):
    needs(missing(False))
    path = os.path.abspath(os.path.expanduser(args.src))
    info = probe(path)
    say("source", name=os.path.basename(path), dur=info["dur"], w=info["w"], h=info["h"],
        size=os.path.getsize(path),
        thumb=shot(path, thumb_time(info["dur"]), "scale=760:-2"))


def check_link(link):
    parts = urllib.parse.urlsplit(link)
    host = (parts.hostname or "").lower()
    if parts.scheme.lower() not in ("http", "https") or not any(
            host == site or host.endswith("." + site) for site in SITES):
        raise Stop("use a YouTube, Vimeo or Twitch link")


def fetch(link, folder):
    """Downloads a link into the job folder: (source path, the video's title)."""
    say("step", k="get", s="on", note="Reading the link")
    ytdlp = tool("yt-dlp") or "yt-dlp"
    facts = run([ytdlp, "-j", "--no-playlist", "--no-warnings", "--", link],
                "the link could not be opened").decode("utf-8", "replace")
    facts = json.loads((facts.splitlines() or ["{}"])[0])
    if facts.get("is_live"):
        raise Stop("this is still live. Try again when the stream has ended")
    dur = facts.get("duration") or 0
    if dur > MAX_LINK_HOURS * 3600:
        raise Stop(f"links work for videos up to {MAX_LINK_HOURS} hours. "
                   "Download this one and cut it first")
    name = facts.get("title") or "Video"
    say("source", name=name, dur=dur)
    ffmpeg = tool("ffmpeg") or "ffmpeg"
    # yt-dlp reads "%" in the output name as a template field.
    target = os.path.join(folder.replace("%", "%%"), "source.%(ext)s")
    cmd = [ytdlp, "--no-playlist", "--no-warnings", "--newline",
           "--ffmpeg-location", os.path.dirname(ffmpeg), "-f", FORMAT_CHOICE,
           "--merge-output-format", "mp4", "-o", target, "--", link]
    for attempt in range(len(RETRY_WAITS) + 1):
        try:
            follow(cmd, "the video could not be downloaded", r"\[download\]\s+([\d.]+)%",
                   lambda v: say("pct", k="get", v=v))
            break
        except Stop:
            if attempt == len(RETRY_WAITS):
                raise
            time.sleep(RETRY_WAITS[attempt])
    got = [e for e in os.scandir(folder) if e.name.startswith("source.") and e.is_file()]
    if not got:
        raise Stop("the video could not be downloaded")
    return max(got, key=lambda e: e.stat().st_size).path, name


def transcribe(src, folder):
    """Timed words and the language of the source's speech."""
    say("step", k="speech", s="on", note="Reading the sound")
    audio = os.path.join(folder, "audio.wav")
    run([tool("ffmpeg") or "ffmpeg", "-y", "-loglevel", "error", "-i", src, "-vn", "-ar", "16000",
         "-ac", "1", "-c:a", "pcm_s16le", audio], "the sound could not be read")
    speech = model()
    language = "en" if ".en" in os.path.basename(speech) else "auto"
    follow([tool("whisper-cli") or "whisper-cli", "-m", speech, "-f", audio, "-l", language,
            "-ml", "1", "-sow", "-oj", "-of", os.path.join(folder, "whisper"), "-pp", "-np"],
           "the speech could not be transcribed", r"progress\s*=\s*(\d+)%",
           lambda v: say("pct", k="speech", v=v))
    with open(os.path.join(folder, "whisper.json"), "rb") as f:
        # whisper-cli leaves control characters in its texts unescaped.
        report = json.loads(f.read().decode("utf-8", "replace"), strict=False)
    return whisper_words(report), (report.get("result") or {}).get("language") or "en"


def sound_blocks(path, windows=600):
    """The samples of a WAV file, `windows` half seconds at a time."""
    with wave.open(path, "rb") as audio:
        while True:
            block = audio.readframes(8000 * windows)
            if not block:
                return
            yield block


def write_json(path, value):
    """Writes beside the target and renames, so a reader never sees half a file."""
    partial = path + ".part"
    with open(partial, "w", encoding="ascii") as f:
        json.dump(value, f, ensure_ascii=True, separators=(", ", ": "))
    os.replace(partial, path)


def read_json(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8", "replace"))


def do_prepare(args):
    needs(missing(bool(args.url)))
    folder = job_folder(args.job)
    tidy(folder)
    os.makedirs(folder, exist_ok=True)
    if args.url:
        check_link(args.url)
        src, name = fetch(args.url, folder)
    else:
        say("step", k="get", s="on", note="Reading the video")
        src = os.path.expanduser(args.src)
        if not os.path.isfile(src):
            raise Stop("the video is not there any more")
        name = args.name or os.path.basename(src)
    src = os.path.abspath(src)
    info = probe(src)
    if not info["sound"]:
        raise Stop("this video has no sound, so there is nothing to find moments in")
    if info["dur"] < 10:
        raise Stop("this video is too short to cut clips from")
    name = plain(name)
    say("source", name=name, dur=info["dur"], w=info["w"], h=info["h"],
        thumb=shot(src, thumb_time(info["dur"]), "scale=760:-2"))
    say("step", k="get", s="ok", note="Done")
    words, lang = transcribe(src, folder)
    say("step", k="speech", s="ok", words=len(words), lang=lang, mins=round(info["dur"] / 60, 2))
    say("step", k="find", s="on")
    energy = loudness(sound_blocks(os.path.join(folder, "audio.wav")))
    found, want = moments(words, energy, info["dur"], args.length, args.kind)
    for leftover in ("audio.wav", "whisper.json"):
        try:
            os.remove(os.path.join(folder, leftover))
        except FileNotFoundError:
            pass
    if not found:
        raise Stop("no moments of that length were found. Try Auto, or another length")
    write_json(os.path.join(folder, "job.json"),
               {"src": src, "name": name, "info": info, "words": words, "lang": lang})
    say("moments", list=found, want=want, lang=lang)


def load_clip(folder, clip_id):
    for clip in read_json(os.path.join(folder, "clips.json")):
        if clip.get("id") == clip_id:
            return clip
    raise Stop("that clip is not in this job any more")


def read_picks(where_from):
    if where_from == "-":
        text = sys.stdin.buffer.read().decode("utf-8", "replace")
    else:
        with open(os.path.expanduser(where_from), "rb") as f:
            text = f.read().decode("utf-8", "replace")
    picks = json.loads(text)
    keys = ("id", "start", "end", "score", "title")
    if not isinstance(picks, list) or not all(
            isinstance(p, dict) and all(k in p for k in keys) for p in picks):
        raise ValueError("the picks are not a list of moments")
    return picks


def do_finish(args):
    folder = job_folder(args.job)
    job = read_json(os.path.join(folder, "job.json"))
    picks = read_picks(args.picks)
    src, info = job["src"], job["info"]
    w, h = info["w"], info["h"]
    hw = half(args.format, w, h)
    across, down = (float(v) for v in args.format.split(":"))
    vh = min(1, (w * 2 * hw) * (down / across) / h)
    say("step", k="frame", s="on")
    clips = []
    for n, pick in enumerate(picks, 1):
        s, e = float(pick["start"]), float(pick["end"])
        if args.faces == "1" and hw < 0.49:
            pts, face = track(src, s, e, w, h)
        else:
            pts, face = [[0, 0.5]], False
        pts = [[t, round(min(max(x, hw), 1 - hw), 4)] for t, x in pts]
        words = [[round(max(a - s, 0), 3), round(min(b, e) - s, 3), text]
                 for a, b, text in job["words"] if s - 0.05 <= a < e - 0.05]
        at = min(1, (e - s) / 3)
        thumb = shot(src, s + at, f"crop=iw*{2 * hw:.4f}:ih*{vh:.4f}:"
                     f"iw*{max(where(pts, at) - hw, 0):.4f}:(ih-oh)/2,scale=-2:280", quality=6)
        clip = {"id": pick["id"], "start": s, "end": e, "score": int(round(float(pick["score"]))),
                "title": str(pick["title"])[:90], "words": words, "pts": pts, "face": face,
                "format": args.format, "w": w, "h": h, "fps": info["fps"], "thumb": thumb}
        say("clip", clip=clip, n=n, of=len(picks))
        clips.append({k: v for k, v in clip.items() if k != "thumb"})
    write_json(os.path.join(folder, "clips.json"), clips)
    say("done", n=len(clips))


def do_media(args):
    folder = job_folder(args.job)
    job = read_json(os.path.join(folder, "job.json"))
    clip = load_clip(folder, args.clip)
    start, end = float(clip["start"]), float(clip["end"])
    lead = min(PAD, start)
    name = clip["id"] + ".media.mp4"
    path = os.path.join(folder, name)
    fps = standard(job["info"]["fps"])
    if not os.path.isfile(path):
        length = f"{end - start + lead + PAD:.3f}"
        partial = os.path.join(folder, clip["id"] + ".part.mp4")
        # The second -t stops the frame rate filter from holding the last picture on.
        run([tool("ffmpeg") or "ffmpeg", "-y", "-loglevel", "error", "-ss", f"{start - lead:.3f}",
             "-t", length, "-i", job["src"], "-t", length, "-map", "0:v:0", "-map", "0:a:0",
             "-vf", f"scale='min(1920,iw)':-2,fps={fps}", "-c:v", "libx264", "-preset", "veryfast",
             "-crf", "20", "-pix_fmt", "yuv420p", "-g", "30", "-c:a", "aac", "-ar", "48000",
             "-ac", "2", "-b:a", "160k", "-movflags", "+faststart", partial],
            "the clip could not be cut")
        os.replace(partial, path)
    info = probe(path)
    W, H = SHAPES[clip["format"]]
    say("file", id=clip["id"], file=name, path=path, lead=round(lead, 3),
        size=os.path.getsize(path), caps=caps_for_page(clip["words"], W, H), w=info["w"],
        h=info["h"], fps=fps, dur=info["dur"])


def free_name(folder, base):
    target = os.path.join(folder, base + ".mp4")
    number = 2
    while os.path.exists(target):
        target = os.path.join(folder, f"{base} {number}.mp4")
        number += 1
    return target


def do_export(args):
    folder = job_folder(args.job)
    job = read_json(os.path.join(folder, "job.json"))
    if args.out == "canvas":
        dest = os.path.join(folder, "canvas")
    elif args.out == "auto":
        dest = os.path.join(OUT, clean_name(job["name"]))
    else:
        dest = os.path.expanduser(args.out)
    dest = os.path.abspath(dest)
    os.makedirs(dest, exist_ok=True)
    saved = 0
    for n, clip_id in enumerate(args.clips, 1):
        clip = load_clip(folder, clip_id)
        W, H = SHAPES[clip["format"]]
        hw = half(clip["format"], clip["w"], clip["h"])
        vh = min(1, (clip["w"] * 2 * hw) * (H / W) / clip["h"])
        filt = (f"crop=w=iw*{2 * hw:.5f}:h=ih*{vh:.5f}:x='iw*(({path_expr(clip['pts'])})"
                f"-{hw:.5f})':y=(ih-oh)/2,scale={W}:{H}:flags=lanczos,setsar=1,fps={clip['fps']}")
        subtitles = ass(clip, W, H, args.captions, args.hook == "1")
        if subtitles:
            with open(os.path.join(folder, clip_id + ".ass"), "w", encoding="utf-8") as f:
                f.write(subtitles)
            filt += f",ass={clip_id}.ass:fontsdir=fonts"
            fonts = os.path.join(folder, "fonts")
            os.makedirs(fonts, exist_ok=True)
            for font in glob.glob(os.path.join(glob.escape(HERE), "Inter-*.ttf")):
                if not os.path.exists(os.path.join(fonts, os.path.basename(font))):
                    shutil.copy(font, fonts)
        base = clean_name(clip["title"])
        if len(args.clips) > 1:
            base = f"{n:02d} {base}"
        target = free_name(dest, base)
        progress = lambda v: say("pct", k="export", id=clip_id, n=n, of=len(args.clips), v=v)
        progress(0)
        start, length = float(clip["start"]), float(clip["end"]) - float(clip["start"])
        try:
            follow([tool("ffmpeg") or "ffmpeg", "-y", "-loglevel", "error", "-progress", "pipe:1",
                    "-ss", f"{start:.3f}", "-t", f"{length:.3f}", "-i", job["src"], "-t",
                    f"{length:.3f}", "-map", "0:v:0", "-map", "0:a:0", "-vf", filt, "-c:v",
                    "libx264", "-preset", "medium", "-crf", "19", "-pix_fmt", "yuv420p", "-c:a",
                    "aac", "-ar", "48000", "-b:a", "192k", "-movflags", "+faststart",
                    clip_id + ".export.mp4"], "the clip could not be exported",
                   r"^out_time_us=([0-9]+)$",
                   lambda us: progress(round(min(us / 1000000 / length, 1) * 100, 1)),
                   cwd=folder, every=0.4, apart=True)
        except Failed as failure:
            if "No such filter" in failure.said:
                raise Stop("captions need the full version of ffmpeg on this computer") from None
            raise
        shutil.move(os.path.join(folder, clip_id + ".export.mp4"), target)
        saved += 1
        say("saved", id=clip_id, path=target, name=os.path.basename(target),
            file=os.path.relpath(target, folder) if args.out == "canvas" else "",
            size=os.path.getsize(target))
    say("done", n=saved, dir=dest)


# ---------------------------------------------------------------------------------------------
# Main

# No abbreviations and no help text: standard output carries message lines only.
STRICT = {"allow_abbrev": False, "add_help": False}


def grammar():
    top = argparse.ArgumentParser(prog="engine.py", allow_abbrev=False, add_help=False)
    steps = top.add_subparsers(dest="command", required=True)
    steps.add_parser("check", **STRICT)
    look = steps.add_parser("look", **STRICT)
    look.add_argument("--src", required=True)
    prepare = steps.add_parser("prepare", **STRICT)
    prepare.add_argument("job")
    source = prepare.add_mutually_exclusive_group(required=True)
    source.add_argument("--src")
    source.add_argument("--url")
    prepare.add_argument("--name", default="")
    prepare.add_argument("--length", default="auto")
    prepare.add_argument("--kind", default="podcast")
    finish = steps.add_parser("finish", **STRICT)
    finish.add_argument("job")
    finish.add_argument("--picks", required=True)
    finish.add_argument("--format", choices=list(SHAPES), default="9:16")
    finish.add_argument("--faces", default="1")
    media = steps.add_parser("media", **STRICT)
    media.add_argument("job")
    media.add_argument("clip")
    export = steps.add_parser("export", **STRICT)
    export.add_argument("job")
    export.add_argument("clips", nargs="+")
    export.add_argument("--out", required=True)
    export.add_argument("--captions", default="bold")
    export.add_argument("--hook", default="1")
    return top


COMMANDS = {
    "check": do_check,
    "look": do_look,
    "prepare": do_prepare,
    "finish": do_finish,
    "media": do_media,
    "export": do_export,
}


def _stop_group(signum, frame):
    # Stopping a job stops every tool it started; the engine ends with them, silently.
    if os.getpgrp() == os.getpid():
        os.killpg(os.getpgrp(), signal.SIGKILL)
    for child in list(_children):
        try:
            child.kill()
        except OSError:
            pass
    os._exit(1)


def main(argv=None):
    try:
        os.setpgid(0, 0)
    except OSError:
        pass
    signal.signal(signal.SIGTERM, _stop_group)
    args = grammar().parse_args(argv)
    try:
        COMMANDS[args.command](args)
    except Stop as problem:
        say("error", message=str(problem))
        return 1
    except Exception as failure:
        say("error", message=f"{type(failure).__name__}: {str(failure)[:200]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
