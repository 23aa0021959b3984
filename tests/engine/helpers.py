"""Running the engine the way the program does, and making test media with ffmpeg."""
import json
import os
import subprocess
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE = os.path.join(ROOT, "clipping")
STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin")


@dataclass
class Result:
    status: int
    out: bytes
    err: str
    lines: list = field(default_factory=list)

    def kinds(self):
        return [m["t"] for m in self.lines]

    def last(self):
        return self.lines[-1] if self.lines else None

    def of(self, kind):
        return [m for m in self.lines if m["t"] == kind]


def engine(kit, env, *args, input=None, timeout=180):
    """Runs "/bin/bash clip.sh ARGS" from the kit folder and parses every output line."""
    done = subprocess.run(["/bin/bash", os.path.join(kit, "clip.sh"), *args], env=env,
                          input=input.encode() if isinstance(input, str) else input,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    lines = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    return Result(done.returncode, done.stdout, done.stderr.decode("utf-8", "replace"), lines)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-loglevel", "error", *args], check=True)


def video(path, seconds, size="320x240", rate="30", audio=True, source="testsrc2"):
    """A small H.264 video (with a tone when audio is true)."""
    cmd = ["-f", "lavfi", "-i", f"{source}=s={size}:r={rate}"]
    if audio:
        cmd += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"]
    cmd += ["-t", str(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
    if audio:
        cmd += ["-c:a", "aac"]
    ffmpeg(*cmd, str(path))
    return str(path)


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams",
                          "-show_format", str(path)], check=True, stdout=subprocess.PIPE).stdout
    return json.loads(out)
