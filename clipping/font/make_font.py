#!/usr/bin/env python3
"""make_font.py OUT [PACKAGE_FOLDER]: writes Inter-Bold.ttf and OFL-Inter.txt into OUT, from the locked
inter-ui package, installed into PACKAGE_FOLDER (OUT-package beside OUT when not given) so that
nothing is written next to this script.

The package ships the font as WOFF2 only; libass reads TrueType, so the font is unpacked here
(fontTools with brotli) rather than committed.
"""
import pathlib
import shutil
import subprocess
import sys

from fontTools.ttLib import TTFont

HERE = pathlib.Path(__file__).resolve().parent


def install_package(folder):
    """The inter-ui package folder, installed from this folder's lock file unless it already is."""
    folder.mkdir(parents=True, exist_ok=True)
    package = folder / "node_modules" / "inter-ui"
    installed_lock = folder / "package-lock.json"
    if ((package / "web" / "Inter-Bold.woff2").exists() and installed_lock.exists()
            and installed_lock.read_bytes() == (HERE / "package-lock.json").read_bytes()):
        return package
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(HERE / name, folder / name)
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--silent"], cwd=folder, check=True)
    return package


def main():
    out = pathlib.Path(sys.argv[1])
    package_folder = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else out.with_name(out.name + "-package")
    package = install_package(package_folder)
    out.mkdir(parents=True, exist_ok=True)
    # A fixed timestamp keeps the bytes the same from build to build, so the kit is not rewritten needlessly.
    font = TTFont(package / "web" / "Inter-Bold.woff2", recalcTimestamp=False)
    font.flavor = None
    # Saving to a temporary name first, so a half-written font never looks finished to the build.
    target = out / "Inter-Bold.ttf"
    partial = out / "Inter-Bold.ttf.part"
    font.save(partial)
    partial.replace(target)
    shutil.copyfile(package / "LICENSE.txt", out / "OFL-Inter.txt")


if __name__ == "__main__":
    main()
