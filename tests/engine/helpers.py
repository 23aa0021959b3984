"""Running the engine the way the program does."""
import json
import os
import subprocess
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE = os.path.join(ROOT, "clipping")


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
