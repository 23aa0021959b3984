"""Quillory clipping engine.

Finds the best moments of a long video and cuts them into short framed clips with burned-in
captions. One process per step; it talks through its command line, its standard input (the picks
of "finish") and its standard output, where every line is one JSON message.

Sections: settings, messages, tools, algorithms, commands, main.
"""

import argparse
import base64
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
                    report(float(found.group(1)))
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
    path = os.path.expanduser(args.src)
    info = probe(path)
    say("source", name=os.path.basename(path), dur=info["dur"], w=info["w"], h=info["h"],
        size=os.path.getsize(path),
        thumb=shot(path, thumb_time(info["dur"]), "scale=760:-2"))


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
    return top


COMMANDS = {
    "check": do_check,
    "look": do_look,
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
