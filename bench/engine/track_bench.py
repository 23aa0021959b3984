"""Face following (`track`) over 60 s of 1080p, against its limit measured in the same run.

Run pinned to two cores, the size of the machines users and CI have:
    taskset -c 0,1 /usr/bin/python3 bench/engine/track_bench.py
The limit is decoding alone (the same ffmpeg command, output thrown away) plus detection alone
(the fixed detector settings, one thread over the decoded frames), their CPU time spread over
the usable cores. Goals: `track` within 1.25 x the limit and at least 3 x real time. The points
must equal those of the one-thread path, which the detection pass builds from its own results.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "clipping"))
import engine  # noqa: E402

PHOTO = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg"
SECONDS = 60


def talk(path):
    """A face drifting to and fro over a moving background, with a camera cut every 20 s."""
    subprocess.run(
        ["ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30",
         "-loop", "1", "-i", PHOTO, "-f", "lavfi", "-i", "sine", "-filter_complex",
         "[1]scale=-2:900[p];[0][p]overlay=x='300+250*sin(t/3)+mod(floor(t/20),2)*600'"
         ":y=90:shortest=1", "-t", str(SECONDS), "-c:v", "libx264", "-preset", "veryfast",
         "-pix_fmt", "yuv420p", "-c:a", "aac", path], check=True)


def children_cpu():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def decode_alone(src, tall):
    """The frames of the whole clip, and the CPU time ffmpeg took for them."""
    before = children_cpu()
    out = subprocess.run(engine.analysis_frames(src, 0, SECONDS, tall), check=True,
                         stdout=subprocess.PIPE).stdout
    size = engine.LOOK_WIDTH * tall
    frames = [engine.opencv()[1].frombuffer(out, "uint8", size, at).reshape(tall, -1)
              for at in range(0, len(out) - size + 1, size)]
    return frames, children_cpu() - before


def detect_alone(frames, tall):
    """The one-thread path over decoded frames: its points and the CPU time of detection."""
    cv2, _ = engine.opencv()
    finder = engine.FaceFinder(engine.cascade("haarcascade_frontalface_alt2.xml"),
                               engine.cascade("haarcascade_profileface.xml"),
                               max(tall // 14, 24))
    opencv_threads = cv2.getNumThreads()
    cv2.setNumThreads(1)
    start = time.thread_time()
    detections = [finder.faces(frame) for frame in frames]
    took = time.thread_time() - start
    cv2.setNumThreads(opencv_threads)
    shots, before = [], None
    for k, frame in enumerate(frames):
        thumb = engine.cut_thumb(frame)
        if engine.is_cut(thumb, before):
            shots.append(k)
        before = thumb
    return engine.framing(shots, len(frames), detections), took


def main():
    cores = engine.usable_cores()
    with tempfile.TemporaryDirectory() as folder:
        src = os.path.join(folder, "talk.mp4")
        talk(src)
        tall = engine.analysis_height(1920, 1080)
        frames, decoding = decode_alone(src, tall)
        serial, detecting = detect_alone(frames, tall)
        limit = (decoding + detecting) / cores
        start = time.perf_counter()
        found = engine.track(src, 0, SECONDS, 1920, 1080)
        took = time.perf_counter() - start
    print(f"usable cores                     {cores}")
    print(f"decoding alone                   {decoding:6.2f} s CPU ({len(frames)} frames)")
    print(f"detection alone                  {detecting:6.2f} s CPU "
          f"({detecting / len(frames) * 1000:.0f} ms a frame)")
    print(f"limit                            {limit:6.2f} s ({SECONDS / limit:.1f}x real time)")
    print(f"track                            {took:6.2f} s ({SECONDS / took:.1f}x real time), "
          f"{took / limit:.2f} x the limit")
    print(f"    {len(found[0])} framing points, face followed: {found[1]}, "
          f"equal to the one-thread path: {found == serial}")


if __name__ == "__main__":
    main()
