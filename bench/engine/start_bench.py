"""How soon the engine's first message line comes for "check", "look" and "prepare".

Run on an idle machine with Debian's Python (it has OpenCV):
    /usr/bin/python3 bench/engine/start_bench.py [ROUNDS]
Each step runs through clip.sh as the job runner starts it and is timed from its start to its
first line. The peers, measured in the same run and in turn with the steps: the launcher's
import test alone (this Python with -I -c 'import cv2, numpy', the floor every step stands on),
`python3 -c pass`, and for "look" its two tools by themselves (ffprobe and the thumbnail). Four
"prepare" jobs started at once are set against four import tests started at once.
Goal: every first line within its floor + 0.3 s.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "clipping"))
import engine  # noqa: E402

IMPORT_TEST = [sys.executable, "-I", "-c", "import cv2, numpy"]


def first_line(cmds, env):
    """Starts the commands at once; answers the seconds until the last of them printed its first
    line (or ended without one). A step still running after its first line is stopped."""
    start = time.perf_counter()
    children = [subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL) for cmd in cmds]
    arrived = []

    def wait_for(child):
        child.stdout.readline()
        arrived.append(time.perf_counter() - start)

    readers = [threading.Thread(target=wait_for, args=(child,)) for child in children]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    for child in children:
        if child.poll() is None:
            child.send_signal(signal.SIGTERM)  # the engine stops its tools with it
        child.stdout.read()
        child.wait()
    return max(arrived)


def look_tools(video):
    """Seconds that "look"'s ffprobe and thumbnail take by themselves."""
    start = time.perf_counter()
    engine.shot(video, engine.thumb_time(engine.probe(video)["dur"]), "scale=760:-2")
    return time.perf_counter() - start


def place(folder):
    """A clipping kit, a tool kit with a speech model, and a 60-second 1080p video."""
    kit = os.path.join(folder, "clipping")
    os.makedirs(kit)
    for name in ("engine.py", "clip.sh"):
        shutil.copy(os.path.join(ROOT, "clipping", name), kit)
    speech = os.path.join(folder, "tools", "speech")
    os.makedirs(speech)
    with open(os.path.join(speech, "ggml-base.bin"), "wb") as f:
        f.write(b"\0" * 1024)
    video = os.path.join(folder, "talk.mp4")
    subprocess.run(["ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc2=s=1920x1080:r=30", "-f", "lavfi", "-i", "sine", "-t", "60",
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", video], check=True)
    standin = os.path.join(ROOT, "tests", "support", "standin")
    env = dict(os.environ, HOME=folder, QUILLORY_KIT=os.path.join(folder, "tools"),
               QUILLORY_CLIP_CACHE=os.path.join(folder, "cache"),
               PATH=standin + os.pathsep + os.environ.get("PATH", ""))
    return kit, video, env


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    with tempfile.TemporaryDirectory() as folder:
        kit, video, env = place(folder)
        launch = ["/bin/bash", os.path.join(kit, "clip.sh")]
        runs = {
            "python3 -c pass": lambda n: first_line([[sys.executable, "-c", "pass"]], env),
            "import test": lambda n: first_line([IMPORT_TEST], env),
            "four import tests at once": lambda n: first_line([IMPORT_TEST] * 4, env),
            "look's tools alone": lambda n: look_tools(video),
            "check": lambda n: first_line([launch + ["check"]], env),
            "look": lambda n: first_line([launch + ["look", "--src", video]], env),
            "prepare": lambda n: first_line([launch + ["prepare", f"one-{n}", "--src", video]],
                                            env),
            "four prepares at once": lambda n: first_line(
                [launch + ["prepare", f"four-{n}-{k}", "--src", video] for k in range(4)], env),
        }
        times = {name: [] for name in runs}
        for n in range(rounds):
            order = list(runs.items())
            for name, measure in order if n % 2 == 0 else reversed(order):
                times[name].append(measure(n))
    took = {name: statistics.median(values) for name, values in times.items()}
    floors = {
        "check": ("import test", took["import test"]),
        "look": ("import test and tools", took["import test"] + took["look's tools alone"]),
        "prepare": ("import test", took["import test"]),
        "four prepares at once": ("four import tests", took["four import tests at once"]),
    }
    print(f"seconds from start to first line, median of {rounds} rounds")
    for name, value in took.items():
        line = f"{name:28s} {value:6.3f} s"
        if name in floors:
            what, floor = floors[name]
            line += f"   {value / floor:4.2f} x its {what}, {value - floor:+.3f} s"
        print(line)


if __name__ == "__main__":
    main()
