"""Moment finding and loudness over three hours: seconds and peak memory of each.

Run with Debian's Python: /usr/bin/python3 bench/engine/prepare_bench.py
Goals: moments under 2 s; loudness under 3 s and under 150 MB peak, beside reading the
whole WAV into numpy at once (the peer), measured in the same run.
Each measurement runs in a fresh process, so peak memory is that run's own.
"""
import os
import random
import resource
import subprocess
import sys
import tempfile
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "clipping"))

HOURS = 3
WORDS = ("we really think the best part of building this was the team and honestly nobody "
         "expected it to work why would they the truth is we failed twice before").split()


def transcript(seconds):
    rng = random.Random(5)
    words, t = [], 0.0
    while t < seconds:
        text = rng.choice(WORDS) + ("." if rng.random() < 0.08 else "")
        words.append([round(t, 3), round(t + 0.3, 3), text])
        t += 0.4 + (1.2 if rng.random() < 0.03 else 0)
    return words


def make_wav(path, seconds):
    import numpy as np
    rng = np.random.default_rng(1)
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(16000)
        for _ in range(0, seconds, 60):
            f.writeframes((rng.standard_normal(16000 * 60) * 3000).astype("<i2").tobytes())


def whole_file_loudness(path):
    """The peer: every sample in memory at once."""
    import numpy as np
    with wave.open(path) as f:
        samples = np.frombuffer(f.readframes(f.getnframes()), "<i2").astype(np.float64)
    samples = samples[:len(samples) // 8000 * 8000].reshape(-1, 8000)
    values = np.log10(np.sqrt((samples ** 2).mean(axis=1)) + 10)
    lo, hi = np.percentile(values, [10, 98])
    return np.clip((values - lo) / max(hi - lo, 0.001), 0, 1.3)


def measure(what, path):
    import numpy as np
    import engine
    base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.perf_counter()
    if what == "moments":
        words = transcript(HOURS * 3600)
        energy = np.random.default_rng(2).random(HOURS * 7200)
        start = time.perf_counter()
        found, _ = engine.moments(words, energy, HOURS * 3600)
        extra = f"{len(words)} words, {len(found)} moments"
    elif what == "loudness":
        extra = f"{len(engine.loudness(engine.sound_blocks(path)))} values"
    else:
        extra = f"{len(whole_file_loudness(path))} values, all samples read at once (the peer)"
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"{what:22s} {seconds:6.2f} s   peak {peak / 1024:6.0f} MB "
          f"({(peak - base) / 1024:+.0f} MB over the start)   {extra}")


def main():
    if len(sys.argv) == 3:
        return measure(sys.argv[1], sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "audio.wav")
        make_wav(path, HOURS * 3600)
        for what in ("moments", "loudness", "whole-file"):
            subprocess.run([sys.executable, __file__, what, path], check=True)


if __name__ == "__main__":
    main()
