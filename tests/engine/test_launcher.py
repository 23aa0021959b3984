"""clip.sh picks a Python that can load OpenCV, trying its fixed paths in order.

The fixed paths are tested as they stand: each case runs in a private mount namespace where
tmpfs and bind mounts put (or hide) Pythons at those paths for that one run.
"""
import os
import shutil
import subprocess

import pytest

from media import video

pytestmark = pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("unshare"),
                                reason="needs root for a private mount namespace")

CV2 = subprocess.run(["/usr/bin/python3", "-c", "import cv2; print(cv2.__file__)"],
                     stdout=subprocess.PIPE, text=True, check=True).stdout.strip()


def wrapper(path, log, body='exec /usr/bin/python3 "$@"'):
    """A python3 that notes each call's arguments and then hands over to Debian's Python."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\necho "$*" >> {log}\n{body}\n')
    os.chmod(path, 0o755)


def in_namespace(setup, kit, env, *words):
    """Runs clip.sh after the setup commands, inside a mount namespace of its own."""
    script = "set -e\n" + setup + '\nexec /bin/bash "$KIT/clip.sh" "$@"\n'
    return subprocess.run(["unshare", "-m", "/bin/sh", "-c", script, "sh", *words],
                          env=dict(env, KIT=kit), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)


def hide(path):
    return f"mount --bind /dev/null {path}"


EMPTY_OPT = "mount -t tmpfs none /opt\nmount -t tmpfs none /usr/local/bin"


def calls(log):
    with open(log) as f:
        return f.read().splitlines()


def test_ignores_the_search_path_and_finds_debians_python(kit, place):
    wrapper(os.path.join(place.bin, "python3"), os.path.join(place.root, "log"), "exit 1")
    result = subprocess.run(["/bin/bash", os.path.join(kit, "clip.sh"), "check"], env=place.env,
                            stdout=subprocess.PIPE)
    assert result.stdout == b'{"t": "check", "missing": [], "english": false}\n'
    assert not os.path.exists(os.path.join(place.root, "log"))


def test_the_kits_python_runs_isolated(kit, place):
    log = os.path.join(place.root, "log")
    wrapper(os.path.join(place.tools, "python", "bin", "python3"), log)
    result = subprocess.run(["/bin/bash", os.path.join(kit, "clip.sh"), "check"], env=place.env,
                            stdout=subprocess.PIPE)
    assert result.stdout.startswith(b'{"t": "check"')
    assert calls(log) == ["-I -c import cv2, numpy", f"-I {kit}/engine.py check"]


def test_a_kit_python_without_opencv_is_passed_over(kit, place):
    log = os.path.join(place.root, "log")
    wrapper(os.path.join(place.tools, "python", "bin", "python3"), log, "exit 1")
    result = subprocess.run(["/bin/bash", os.path.join(kit, "clip.sh"), "check"], env=place.env,
                            stdout=subprocess.PIPE)
    assert result.stdout == b'{"t": "check", "missing": [], "english": false}\n'
    assert calls(log) == ["-I -c import cv2, numpy"]


@pytest.mark.skipif(not os.path.isfile(CV2), reason="OpenCV is not a single module file here")
def test_homebrew_python_without_opencv_runs_the_engine_to_say_so(kit, place):
    clip = video(os.path.join(place.root, "talk.mp4"), 2)
    log = os.path.join(place.root, "log")
    setup = f"""{EMPTY_OPT}
mkdir -p /opt/homebrew/bin
printf '#!/bin/sh\\necho "$*" >> {log}\\nexec /usr/bin/python3 "$@"\\n' > /opt/homebrew/bin/python3
chmod +x /opt/homebrew/bin/python3
{hide(CV2)}"""
    result = in_namespace(setup, kit, place.env, "look", "--src", clip)
    assert result.returncode == 1, result.stderr
    assert result.stdout == (b'{"t": "error", "message": '
                             b'"needs OpenCV for Python on this computer"}\n')
    assert calls(log) == ["-I -c import cv2, numpy", f"{kit}/engine.py look --src {clip}"]


def test_without_any_python_prints_the_one_error_line(kit, place):
    setup = f"{EMPTY_OPT}\n{hide('/usr/bin/python3')}"
    result = in_namespace(setup, kit, place.env, "check")
    assert result.returncode == 1, result.stderr
    assert result.stdout == (b'{"t":"error","message":"needs Python 3 with OpenCV on this '
                             b'computer"}\n')
