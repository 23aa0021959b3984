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
    cmd = ["-f", "lavfi", "-i", f"{source}=s={size}:r={rate}" if "=" not in source else source]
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


def talk(folder, said, seconds, gap=0.6, lead=0.5, size="640x360", rate="30", name="talk.mp4"):
    """A video of espeak-ng speech: one sentence after another with short pauses.

    Answers the video's path and its words as [from_ms, to_ms, text], spread over each
    sentence's stretch by their lengths, as whisper-cli would time them."""
    import wave
    import numpy as np
    pieces, words, at = [], [], lead
    silence = lambda s: np.zeros(int(round(s * 22050)), np.int16)  # noqa: E731
    pieces.append(silence(lead))
    for k, sentence in enumerate(said):
        part = os.path.join(folder, f"said{k}.wav")
        subprocess.run(["espeak-ng", "-v", "en-us", "-s", "150", "-w", part, sentence], check=True)
        with wave.open(part) as f:
            samples = np.frombuffer(f.readframes(f.getnframes()), np.int16)
        length = len(samples) / 22050
        tokens = sentence.split()
        total = sum(len(t) + 1 for t in tokens)
        t = at
        for token in tokens:
            share = length * (len(token) + 1) / total
            words.append([int(t * 1000), int((t + share) * 1000), " " + token])
            t += share
        pieces += [samples, silence(gap)]
        at += length + gap
    audio = np.concatenate(pieces)[:int(seconds * 22050)]
    audio = np.concatenate([audio, silence(seconds - len(audio) / 22050)])
    sound = os.path.join(folder, "talk.wav")
    with wave.open(sound, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(22050)
        f.writeframes(audio.tobytes())
    path = os.path.join(folder, name)
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=s={size}:r={rate}", "-i", sound, "-t", str(seconds),
           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path)
    return path, words


SAID = [
    "Nobody tells you the truth about starting a company.",
    "The biggest mistake I made was hiring too fast.",
    "Why does that happen to almost everyone?",
    "Because you want to grow before you are ready.",
    "So here is what I would do differently today.",
    "I would wait, and I would listen to the people who use it.",
]
