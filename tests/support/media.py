"""Test media made with ffmpeg and espeak-ng, and the stand-in whisper-cli that finds the words spoken
in it, for the engine's tests and the end-to-end ones."""
import json
import os
import subprocess

# A folder holding the stand-in whisper-cli, to put first on a PATH.
STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin")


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
