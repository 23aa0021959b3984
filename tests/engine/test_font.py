"""The kit's Inter Bold is the font libass draws captions with."""
import os
import shutil
import subprocess

import cv2

STYLE = ("Style: Bold,Inter,100,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,"
         "1,0,0,5,0,0,0,1")


def render(folder, fonts):
    with open(os.path.join(folder, "t.ass"), "w") as f:
        f.write("[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 200\n\n[V4+ Styles]\n"
                "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                f"{STYLE}\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                "MarginV, Effect, Text\nDialogue: 0,0:00:00.00,0:00:05.00,Bold,,0,0,0,,HELLO\n")
    done = subprocess.run(["ffmpeg", "-y", "-loglevel", "debug", "-f", "lavfi", "-i",
                           "color=black:s=640x200:d=1", "-vf", f"ass=t.ass:fontsdir={fonts}",
                           "-frames:v", "1", "frame.png"], cwd=folder, stderr=subprocess.PIPE,
                          text=True, check=True)
    chosen = [line for line in done.stderr.splitlines() if "fontselect" in line]
    return chosen, cv2.imread(os.path.join(folder, "frame.png"), cv2.IMREAD_GRAYSCALE)


def test_libass_draws_inter_bold_from_the_fonts_folder(kit, tmp_path):
    os.makedirs(tmp_path / "fonts")
    shutil.copy(os.path.join(kit, "Inter-Bold.ttf"), tmp_path / "fonts")
    chosen, frame = render(str(tmp_path), "fonts")
    assert chosen and chosen[0].endswith("(Inter, 700, 0) -> Inter-Bold, 0, Inter-Bold")
    bright = frame > 200
    assert bright.sum() > 5000
    rows = bright.any(axis=1).nonzero()[0]
    assert 60 <= rows[-1] - rows[0] <= 100  # capitals of a 100-pixel line, centred
    assert abs((rows[-1] + rows[0]) / 2 - 100) < 10


def test_the_licence_comes_with_the_font(kit):
    with open(os.path.join(kit, "OFL-Inter.txt")) as f:
        text = f.read()
    assert "SIL OPEN FONT LICENSE" in text.upper() and "Inter" in text
