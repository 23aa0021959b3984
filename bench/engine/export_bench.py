"""Export speed, as a multiple of real time.

Run pinned to two cores, the size of the machines users and CI have:
    taskset -c 0,1 /usr/bin/python3 bench/engine/export_bench.py
The export of a 30-second 9:16 clip with captions, framed along a moving path, is shown next to
a plain ffmpeg encode of the same stretch with the same preset and no filters (the peer),
measured in the same run. Face following has its own benchmark, track_bench.py.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "clipping"))
import engine  # noqa: E402

PHOTO = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-loglevel", "error", *args], check=True)


def timed(what, seconds, work):
    start = time.perf_counter()
    work()
    took = time.perf_counter() - start
    print(f"{what:44s} {took:6.2f} s   {seconds / took:5.1f}x real time")


def main():
    with tempfile.TemporaryDirectory() as folder:
        src = os.path.join(folder, "talk.mp4")
        # A face drifting to and fro over a moving background, with a camera cut every 20 s.
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30", "-loop", "1", "-i", PHOTO,
               "-f", "lavfi", "-i", "sine", "-filter_complex",
               "[1]scale=-2:900[p];[0][p]overlay=x='300+250*sin(t/3)+mod(floor(t/20),2)*600'"
               ":y=90:shortest=1", "-t", "60", "-c:v", "libx264", "-preset", "veryfast",
               "-pix_fmt", "yuv420p", "-c:a", "aac", src)
        pts = [[0, 0.3], [4, 0.3], [5, 0.45], [19.998, 0.45], [20, 0.7], [27, 0.62]]

        job = os.path.join(folder, "cache", "bench")
        os.makedirs(job)
        info = engine.probe(src)
        words = [[0.4 * k, 0.4 * k + 0.3, w] for k, w in
                 enumerate(("nobody tells you the truth about this. " * 20).split())]
        with open(os.path.join(job, "job.json"), "w") as f:
            json.dump({"src": src, "name": "Bench", "info": info, "words": words, "lang": "en"}, f)
        clip = {"id": "c1", "start": 0, "end": 30, "score": 90, "title": "Nobody tells you",
                "words": [w for w in words if w[0] < 30], "pts": pts,
                "face": True, "format": "9:16", "w": 1920, "h": 1080, "fps": 30}
        with open(os.path.join(job, "clips.json"), "w") as f:
            json.dump([clip], f)
        env = dict(os.environ, QUILLORY_CLIP_CACHE=os.path.join(folder, "cache"),
                   HOME=folder)
        kit = os.path.join(ROOT, "clipping")
        timed("export, 30 s 9:16 with captions", 30, lambda: subprocess.run(
            ["/bin/bash", os.path.join(kit, "clip.sh"), "export", "bench", "c1", "--out",
             os.path.join(folder, "out")], env=env, check=True, stdout=subprocess.DEVNULL))
        timed("plain encode of the same 30 s (the peer)", 30, lambda: ffmpeg(
            "-ss", "0", "-t", "30", "-i", src, "-t", "30", "-map", "0:v:0", "-map", "0:a:0",
            "-c:v", "libx264", "-preset", "medium", "-crf", "19", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-ar", "48000", "-b:a", "192k", os.path.join(folder, "plain.mp4")))


if __name__ == "__main__":
    main()
