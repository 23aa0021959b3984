"""Caption phrases and the ASS subtitle file."""
import os

import pytest
from fontTools.ttLib import TTFont

import engine as E


def words(*pairs):
    """Words from (start, text) with 0.3-second lengths."""
    return [[a, round(a + 0.3, 3), t] for a, t in pairs]


def test_letter_widths_are_inter_bolds(kit):
    font = TTFont(os.path.join(kit, "Inter-Bold.ttf"))
    units, advances, cmap = font["head"].unitsPerEm, font["hmtx"].metrics, font.getBestCmap()
    assert E.WIDE == [round(advances[cmap[c]][0] * 100 / units) for c in range(32, 127)]


@pytest.mark.parametrize("style, said, groups", [
    ("clean", words((0, "one,"), (0.3, "two"), (0.6, "three")), [["one,"], ["two", "three"]]),
    ("clean", words((0, "one"), (0.8, "two")), [["one"], ["two"]]),  # a pause of 0.5 s
    ("clean", words((0, "one"), (0.7, "two")), [["one", "two"]]),  # 0.4 s is no pause
    ("bold", words(*[(k * 0.3, "go") for k in range(7)]), [["go"] * 3, ["go"] * 3, ["go"]]),
    ("clean", words(*[(k * 0.3, "go") for k in range(7)]), [["go"] * 5, ["go"] * 2]),
    ("karaoke", words((0, "abcdefghij"), (0.3, "klmnopqrst"), (0.6, "u")),
     [["abcdefghij"], ["klmnopqrst", "u"]]),  # more than 20 characters together
])
def test_phrase_breaks(style, said, groups):
    assert [[w[2] for w in p["words"]] for p in E.phrases(said, style, 1080, 1920)] == groups


def test_phrase_times_and_the_stressed_word():
    said = words((0, "the"), (0.3, "best"), (0.6, "of"), (0.9, "all."), (3.0, "Next"))
    first, last = E.phrases(said, "clean", 1080, 1920)
    assert (first["a"], round(first["b"], 6), first["hi"]) == (0, 1.8, 1)  # "best"; ends 0.6 s after "all."
    assert (last["a"], round(last["b"], 6), last["hi"]) == (3.0, 3.6, 0)
    assert E.phrases(words((0, "big"), (0.3, "big")), "clean", 1080, 1920)[0]["hi"] == 1


def test_a_word_wider_than_the_frame_shrinks():
    clip = {"title": "", "start": 0, "end": 2, "words": [[0, 1, "a" * 30]]}
    text = E.ass(clip, 1080, 1920, "bold", False)
    [event] = [line for line in text.splitlines() if line.startswith("Dialogue")]
    size = int(event.split("{\\fs")[1].split("}")[0])
    assert 0 < size < 104
    assert event.startswith("Dialogue: 0,0:00:00.00,0:00:01.30,Bold,,0,0,0,,{\\fs")


@pytest.mark.parametrize("text, shown", [
    ("What if nobody told you?", "What if nobody\\Ntold you?"),
    ("a" * 9 + " bb cc dd " + "e" * 9, "aaaaaaaaa bb\\Ncc dd eeeeeeeee"),  # 30 characters, 5 words
    ("Twenty one characters", "Twenty one characters"),
    ("Two words-longer-than-22", "Two words-longer-than-22"),
])
def test_two_line_titles(text, shown):
    assert E.two_lines(text) == shown


@pytest.mark.parametrize("t, shown", [(65.3, "0:01:05.30"), (-1, "0:00:00.00"),
                                      (3599.999, "1:00:00.00"), (7322.456, "2:02:02.46"),
                                      (16.765000000000000568, "0:00:16.77"),
                                      (59.995, "0:00:59.99")])
def test_clock(t, shown):
    assert E.clock(t) == shown


@pytest.mark.parametrize("text, kept, bared", [
    ("{\\b1}hi\\N", "b1hiN", "b1hiN"), ("end.,;:", "end.,;:", "end"), ("wait...?", "wait...?",
                                                                      "wait...?"),
])
def test_cleaning(text, kept, bared):
    assert (E.safe(text), E.bare(text)) == (kept, bared)


EXPECTED = r"""[Script Info]
ScriptType: v4.00+
PlayResX: 1080
PlayResY: 1920
WrapStyle: 0
ScaledBorderAndShadow: yes

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Bold,Inter,104,&H00EFF2F2,&H00EFF2F2,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,5,0,2,60,60,460,1
Style: BoldHi,Inter,104,&H000C0B0B,&H000C0B0B,&H002EFFC8,&H002EFFC8,-1,0,0,0,100,100,0,0,3,9,0,2,60,60,460,1
Style: Karaoke,Inter,92,&H00EFF2F2,&H00EFF2F2,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,5,0,2,60,60,460,1
Style: Clean,Inter,64,&H00EFF2F2,&H00EFF2F2,&H50000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,2,60,60,460,1
Style: Hook,Inter,72,&H000C0B0B,&H000C0B0B,&H00EFF2F2,&H00EFF2F2,-1,0,0,0,100,100,0,0,3,16,0,8,80,80,288,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
"""
CLIP = {"title": "Why {nobody} talks", "start": 10.0, "end": 12.5,
        "words": [[0.0, 0.4, "Hello,"], [0.5, 0.8, "big"], [0.8, 1.1, "world."]]}


@pytest.mark.parametrize("style, events", [
    ("bold", [r"Dialogue: 2,0:00:00.00,0:00:02.50,Hook,,0,0,0,,{\fad(0,160)}Why nobody talks",
              r"Dialogue: 0,0:00:00.00,0:00:00.50,Bold,,0,0,0,,{\rBoldHi}\hHELLO\h{\r}",
              r"Dialogue: 0,0:00:00.50,0:00:01.40,Bold,,0,0,0,,BIG\h{\rBoldHi}\hWORLD\h{\r}"]),
    ("karaoke", [
        r"Dialogue: 2,0:00:00.00,0:00:02.50,Hook,,0,0,0,,{\fad(0,160)}Why nobody talks",
        r"Dialogue: 0,0:00:00.00,0:00:00.50,Karaoke,,0,0,0,,{\c&H2EFFC8&}hello",
        r"Dialogue: 0,0:00:00.50,0:00:00.80,Karaoke,,0,0,0,,{\c&H2EFFC8&}big {\c&HEFF2F2&}world",
        r"Dialogue: 0,0:00:00.80,0:00:01.40,Karaoke,,0,0,0,,{\c&H2EFFC8&}big {\c&H2EFFC8&}world"]),
    ("clean", [r"Dialogue: 2,0:00:00.00,0:00:02.50,Hook,,0,0,0,,{\fad(0,160)}Why nobody talks",
               r"Dialogue: 0,0:00:00.00,0:00:00.50,Clean,,0,0,0,,Hello,",
               r"Dialogue: 0,0:00:00.50,0:00:01.40,Clean,,0,0,0,,big world."]),
    ("off", [r"Dialogue: 2,0:00:00.00,0:00:02.50,Hook,,0,0,0,,{\fad(0,160)}Why nobody talks"]),
    ("fancy", [r"Dialogue: 2,0:00:00.00,0:00:02.50,Hook,,0,0,0,,{\fad(0,160)}Why nobody talks"]),
])
def test_subtitle_files(style, events):
    assert E.ass(CLIP, 1080, 1920, style, True) == EXPECTED + "\n".join(events) + "\n"


def test_no_events_no_file():
    assert E.ass(CLIP, 1080, 1920, "off", False) == ""
    assert E.ass(dict(CLIP, title=""), 1080, 1920, "off", True) == ""


@pytest.mark.parametrize("W, H, low, top", [(1080, 1080, 108, 162), (1920, 1080, 108, 162)])
def test_margins_of_the_other_shapes(W, H, low, top):
    styles = [line for line in E.ass(CLIP, W, H, "bold", True).splitlines()
              if line.startswith("Style:")]
    assert all(line.endswith(f",{low},1") for line in styles[:4])
    assert styles[4].endswith(f",{top},1")


def test_caps_for_the_page():
    caps = E.caps_for_page(CLIP["words"], 1080, 1920)
    assert list(caps) == ["bold", "karaoke", "clean"]
    assert caps["bold"][0] == {"a": 0.0, "b": 0.5, "hi": 0, "w": [[0.0, "Hello"]]}
    assert caps["clean"][1]["w"] == [[0.5, "big"], [0.8, "world."]]
