#!/usr/bin/env python3
"""Writes Inter-Bold.ttf and OFL-Inter.txt into the folder given, from the locked inter-ui package.

The package ships the font as WOFF2 only; libass reads TrueType, so the font is unpacked here
(fontTools with brotli) rather than committed.
"""
import pathlib
import shutil
import subprocess
import sys

from fontTools.ttLib import TTFont

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = HERE / "node_modules" / "inter-ui"


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    if not (PACKAGE / "web" / "Inter-Bold.woff2").exists():
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--silent"], cwd=HERE, check=True)
    # A fixed timestamp keeps the bytes the same from build to build, so the kit is not rewritten needlessly.
    font = TTFont(PACKAGE / "web" / "Inter-Bold.woff2", recalcTimestamp=False)
    font.flavor = None
    # Saving to a temporary name first, so a half-written font never looks finished to the build.
    target = out / "Inter-Bold.ttf"
    partial = out / "Inter-Bold.ttf.part"
    font.save(partial)
    partial.replace(target)
    shutil.copyfile(PACKAGE / "LICENSE.txt", out / "OFL-Inter.txt")


if __name__ == "__main__":
    main()
