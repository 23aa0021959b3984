import json
import os
import shutil
import subprocess

import pytest

from helpers import SOURCE
from media import STANDIN


@pytest.fixture(scope="session")
def font_dir(tmp_path_factory):
    """Inter Bold and its licence, made from the locked font package as the build does."""
    made = os.environ.get("QUILLORY_TEST_FONTS")
    if made:
        return made
    out = tmp_path_factory.mktemp("font")
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "font", "make_font.py"), str(out)],
                   check=True)
    return str(out)


@pytest.fixture(scope="session")
def kit(tmp_path_factory, font_dir):
    """A clipping kit folder holding the four files the program writes."""
    folder = tmp_path_factory.mktemp("clipping")
    for name in ("engine.py", "clip.sh"):
        shutil.copy(os.path.join(SOURCE, name), folder / name)
    for name in ("Inter-Bold.ttf", "OFL-Inter.txt"):
        shutil.copy(os.path.join(font_dir, name), folder / name)
    return str(folder)


class Place:
    """A private home, cache and tool kit for one test, and the environment to run in it."""

    def __init__(self, root):
        self.root = str(root)
        self.home = os.path.join(self.root, "home")
        self.cache = os.path.join(self.root, "cache")
        self.tools = os.path.join(self.root, "tools")
        self.speech = os.path.join(self.tools, "speech")
        self.bin = os.path.join(self.root, "bin")
        for folder in (self.home, self.speech, self.bin):
            os.makedirs(folder)
        self.model = os.path.join(self.speech, "ggml-base.bin")
        with open(self.model, "wb") as f:
            f.write(b"\0" * 1024)
        self.words_file = os.path.join(self.root, "words.json")
        self.words([])
        self.env = {
            "PATH": self.bin + os.pathsep + STANDIN + os.pathsep + os.environ.get("PATH", ""),
            "HOME": self.home,
            "QUILLORY_CLIP_CACHE": self.cache,
            "QUILLORY_KIT": self.tools,
            "QUILLORY_TEST_WORDS": self.words_file,
            "LC_ALL": "C",
        }

    def words(self, words, **more):
        with open(self.words_file, "w") as f:
            json.dump({"words": words, **more}, f)

    def job(self, job):
        return os.path.join(self.cache, job)


@pytest.fixture
def place(tmp_path):
    return Place(tmp_path)
