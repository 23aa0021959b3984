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
import json
import os
import platform
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.parse
import wave

try:
    import numpy as np
except Exception:  # reported by "check" and the "needs" error, not here
    np = None
try:
    import cv2
except Exception:
    cv2 = None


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
    return cv2 is not None and np is not None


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
        detail = last_line(err.decode("utf-8", "replace"))[:200] or "stopped early"
        raise Stop(f"{what}: {detail}")
    return out


def number(text):
    value = float(text)
    return int(value) if value.is_integer() else value


def follow(cmd, what, pattern, report, cwd=None):
    """Runs a tool, reporting each progress match; a failure stops the step with its last words."""
    child, problem = _start(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=cwd)
    if child is None:
        raise Stop(f"{what}: {problem[:220]}")
    progress = re.compile(pattern)
    tail = collections.deque(maxlen=6)
    try:
        for raw in child.stdout:
            # Some tools redraw their progress with carriage returns.
            for line in raw.decode("utf-8", "replace").split("\r"):
                line = line.strip()
                found = progress.search(line)
                if found:
                    report(number(found.group(1)))
                elif line:
                    tail.append(line)
        child.wait()
    finally:
        _reap(child)
    if child.returncode != 0:
        loud = [line for line in tail if "error" in line.lower()]
        detail = (loud or list(tail) or ["stopped early"])[-1]
        raise Stop(f"{what}: {detail[:220]}")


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


def loudness(path, block_windows=600):
    """Loudness per half second of a 16 kHz mono WAV, from 0 to 1.3, read block by block."""
    window = 8000
    values = []
    with wave.open(path, "rb") as audio:
        while True:
            block = audio.readframes(window * block_windows)
            if not block:
                break
            samples = np.frombuffer(block, dtype="<i2")
            whole = len(samples) // window * window
            if whole:
                # A minute at a time keeps the floating-point copy small.
                for at in range(0, whole, window * 120):
                    part = samples[at:min(at + window * 120, whole)].astype(np.float64)
                    part = part.reshape(-1, window)
                    rms = np.sqrt(np.einsum("ij,ij->i", part, part) / window)
                    values.append(np.log10(rms + 10))
            else:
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
    value = min(0.3 * len(HOOK.findall(first)), 0.6)
    value += 0.25 * ("?" in first) + 0.15 * bool(DIGIT.search(first))
    value += 0.1 * bool(YOU.search(first))
    value -= 0.3 * bool(WEAK.match(s["text"]))
    if i > 0:
        before = said[i - 1]
        if s["a"] - before["b"] < 0.12 and not before["text"].endswith((".", "!", "?")):
            value -= 0.15  # starts in the middle of a thought
    return value


def moments(words, energy, dur, length="auto", kind="podcast"):
    """Ranks stretches of whole sentences (and loud stretches) as clips: (moments, want)."""
    energy = np.asarray(energy, dtype=np.float64)
    lo, hi = RANGE.get(length, RANGE["auto"])
    lo = min(lo, max(dur * 0.5, 3))
    mean = float(energy.mean()) if len(energy) else 0.0
    loud = LOUD_WEIGHT.get(kind, 0.18)
    said = sentences(words)
    hooks, feels = Matches(HOOK, said), Matches(FEEL, said)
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
            end = 0.6 * any(mark in text[-2:] for mark in ".!?") + 0.4 * min(after, 1)
            pace = 1 - min(abs(n / ln - 2.9) / 2.4, 1)
            value = ((1 - loud) * (0.40 * hook + 0.24 * rich + 0.14 * end + 0.12 * pace
                                   + 0.10 * talk / ln) + loud * peak)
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
    length = min(max((lo + min(hi, lo + 25)) / 2, 5), dur)
    starts = [w[0] for w in words]
    found = []
    for c in np.argsort(-energy, kind="stable")[:400]:
        a = max(0, min(c / 2 - 0.62 * length, dur - length))
        e = span(energy, a, a + length)
        lift = min(max((percentile(e, 92) - mean) * 1.5, 0), 1) if len(e) else 0
        value = 0.30 + 0.55 * lift - (0 if kind in LOUD_KINDS else 0.12)
        inside = words[bisect.bisect_left(starts, a):bisect.bisect_left(starts, a + length)]
        found.append((float(value), float(a), float(a + length),
                      " ".join(w[2] for w in inside), -1, -1))
    return found


def title(said, text, kind):
    """A short title line from a stretch's best sentence."""
    best, bar = None, -9
    for k, s in enumerate(said):
        t = FILL.sub("", s["text"], count=1).strip(" ,.-?!")
        count = len(t.split())
        if count < 3:
            continue
        value = (1.2 * len(HOOK.findall(t)) + 0.8 * ("?" in s["text"]) - 0.12 * abs(count - 8)
                 - 0.07 * k - 0.7 * bool(WEAK.match(t)) - 4 * len(RUDE.findall(t)))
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
    energy = loudness(os.path.join(folder, "audio.wav"))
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
    return top


COMMANDS = {
    "check": do_check,
    "look": do_look,
    "prepare": do_prepare,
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
