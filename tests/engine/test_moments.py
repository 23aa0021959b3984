"""Moment finding over small hand-made transcripts and loudness curves."""
import numpy as np
import pytest

import engine as E


def timed(text, start, step=0.3, length=0.25):
    """Words of a text, one every `step` seconds from `start`."""
    return [[round(start + k * step, 3), round(start + k * step + length, 3), word]
            for k, word in enumerate(text.split())]


@pytest.mark.parametrize("dur, want", [(600, 3), (1080, 4), (1320, 6), (3600, 15), (9000, 15),
                                       (60, 3)])
def test_suggested_number_of_clips(dur, want):
    assert E.moments([], np.zeros(int(dur * 2)), dur)[1] == want


@pytest.mark.parametrize("shared, both", [(1.0, False), (0.99, True), (0.0, True)])
def test_selection_keeps_stretches_that_barely_overlap(shared, both):
    first = (0.9, 10.0, 40.0, "a", 0, 0)
    second = (0.8, 40.0 - shared, 70.0, "b", 1, 1)
    assert E.select([second, first], 10) == ([first, second] if both else [first])


def test_selection_stops_at_its_limit_and_keeps_order_on_ties():
    same = [(0.5, 100.0 * k, 100.0 * k + 20, str(k), k, k) for k in range(5)]
    assert [c[3] for c in E.select(same, 3)] == ["0", "1", "2"]


@pytest.mark.parametrize("words, sizes", [
    (timed(" ".join(f"w{k}" for k in range(40)), 0), [32, 8]),
    (timed("One two. Three four! Five six? Seven eight… Nine ten.\" Eleven twelve.) end", 0),
     [2, 2, 2, 2, 2, 2, 1]),
    (timed("a b c", 0) + timed("d e", 2.0), [3, 2]),  # a pause of more than 0.9 s
    (timed("a b c", 0) + timed("d e", 1.45), [5]),  # 0.9 s exactly is no pause
])
def test_sentences(words, sizes):
    said = E.sentences(words)
    assert [s["n"] for s in said] == sizes
    assert said[0]["a"] == words[0][0] and said[-1]["b"] == words[-1][1]
    assert " ".join(s["text"] for s in said) == " ".join(w[2] for w in words)


@pytest.mark.parametrize("pattern, text, count", [
    (E.HOOK, "What if nobody told you the truth?", 3),
    (E.HOOK, "Nobody, NO ONE, the one thing: here's how to win", 5),
    (E.HOOK, "lovely bestow stopped", 0),
    (E.FEEL, "Yessss! Oh my god, no way, haha, what the", 5),
    (E.FEEL, "ye winning waiting", 0),
    (E.RUDE, "fucking bullshit, what an asshole, kiss my ass", 4),
    (E.RUDE, "class assess passive", 0),
])
def test_word_patterns(pattern, text, count):
    assert len(pattern.findall(text)) == count


@pytest.mark.parametrize("text, weak", [("And then", True), ("this is it", True),
                                         ("android phones", False), ("This island", False)])
def test_weak_starts(text, weak):
    assert bool(E.WEAK.match(text)) == weak


@pytest.mark.parametrize("first, weaker", [("And", True), ("so", True), ("But,", True),
                                            ("Because", True), ("Yeah", True), ("Today", False)])
def test_a_weak_first_word_lowers_the_opening(first, weaker):
    plain = "nobody told me the truth about money"
    with_first = E.hook_value(E.sentences(timed(first + " " + plain, 0)), 0)
    without = E.hook_value(E.sentences(timed(plain, 0)), 0)
    drop = without - with_first
    assert drop > 0 if weaker else drop == 0


@pytest.mark.parametrize("said, text, kind, expected", [
    (["so, um, the thing is we failed early."], "", "podcast", "The thing is we failed early"),
    (["Why did nobody warn me about this?"], "", "podcast", "Why did nobody warn me about this?"),
    (["Nice.", "we lost the biggest game of the year", "and that was it really"], "", "sports",
     "We lost the biggest game of the year"),
    (["this shit is the secret to everything", "this is the secret to everything"], "", "podcast",
     "This is the secret to everything"),
    (["Here is the thing about money, it never stays where you put it for very long."], "",
     "podcast", "Here is the thing about money"),
    (["the people who build the best products in the world are never the ones in the room"], "",
     "podcast", "The people who build the best products in the world"),
    (["I went to the store and then I went to the bank and then I went to the"], "", "podcast",
     "I went to the store and then I went to the bank"),
    ([], "um, ", "gaming", "Big moment"),
    ([], "", "talking", "Clip"),
    ([], "well, wow.", "podcast", "Wow"),
])
def test_titles(said, text, kind, expected):
    assert E.title([{"text": t} for t in said], text, kind) == expected


def test_a_video_without_speech_still_has_loud_moments():
    rng = np.random.default_rng(3)
    energy = rng.random(1200) * 0.2
    energy[300:330] = 1.2  # one loud half minute at 150 s
    found, want = E.moments([], energy, 600)
    assert want == 3 and len(found) == 6
    assert all(m["score"] >= 56 and m["title"] == "Clip" and m["text"] == "" for m in found)
    # Stretches of 30.5 s, 62% of them before the loudest half second (150 s), valued
    # 0.30 + 0.55 - 0.12 and padded by 0.2 s before and 0.45 s after.
    assert found[0] == {"id": "c1", "start": 130.89, "end": 162.04, "score": 87,
                        "title": "Clip", "text": ""}


def test_padding_at_the_start_and_end_of_the_video():
    words = timed("Here is the truth about everything we ever built together.", 0.1, step=2.0,
                  length=1.9)
    dur = words[-1][1] + 0.02
    [moment], _ = E.moments(words, np.zeros(int(dur * 2)), dur)
    assert moment["start"] == 0.05  # half the pause before it, never before 0
    assert moment["end"] == round(dur, 2)  # never after the end of the video


def test_padding_between_sentences():
    first = timed("Nobody warned me about this part of the job at all.", 0, 1.8, 1.7)
    second = timed("And then the real work began for all of us here.", 22.0, 1.8, 1.7)
    third = timed("It was a long year.", 45.0, 1.0, 0.9)
    found, _ = E.moments(first + second + third, np.zeros(120), 60, length="30")
    middle = next(m for m in found if m["text"].startswith("And then"))
    assert middle["start"] == 21.8  # 0.2 s at most before its first word
    # At most 0.45 s after its last word: 41.7 alone, or 49.9 with the short last sentence.
    assert middle["end"] in (42.15, 50.35)


def test_scores_rank_hooks_above_rambling():
    words = (timed("Why does nobody tell you the truth about money? Here's the secret.", 0, 1.2, 1.1)
             + timed("um and so it was like a thing and we went there and it was fine", 20, 1.2,
                     1.1)
             + timed("and yeah okay the end.", 45, 1.2, 1.1))
    found, _ = E.moments(words, np.zeros(140), 70, length="30")
    assert found[0]["text"].startswith("Why does nobody") and found[0]["score"] > found[1]["score"]
    assert [m["id"] for m in found] == [f"c{k}" for k in range(1, len(found) + 1)]


def test_gaming_adds_loud_stretches_and_weighs_loudness():
    words = timed("we just keep walking around the map looking for loot and nothing happens", 0,
                  step=1.5)
    energy = np.full(120, 0.1)
    energy[80:90] = 1.3
    calm, _ = E.moments(words, energy, 60, kind="podcast")
    loud, _ = E.moments(words, energy, 60, kind="gaming")
    # Sparse speech brings loud stretches to both; only games and sports are spared the 0.12.
    assert calm[0]["start"] == loud[0]["start"] and loud[0]["start"] <= 40 <= loud[0]["end"]
    assert (calm[0]["score"], loud[0]["score"]) == (87, 94)


def test_no_stretch_of_the_chosen_length():
    words = timed(" ".join(["word"] * 80), 0, 0.5, 0.4)  # dense enough to skip loud stretches
    assert E.moments(words, np.zeros(400), 200, length="90")[0] == []


def test_stretch_counts_equal_searching_each_stretch():
    texts = ["Why is it that nobody", "one thing matters. No", "one knows, the",
             "one thing, how", "to win. Oh my", "god, no way what the", "heck, yesss, come",
             "on. Wow, the reason", "is the truth here's why"]
    said = [{"text": t} for t in texts]
    for pattern in (E.HOOK, E.FEEL):
        matches = E.Matches(pattern, said)
        for i in range(len(texts)):
            for j in range(i, len(texts)):
                joined = " ".join(texts[i:j + 1])
                assert matches.text(i, j) == joined
                assert matches.count(i, j) == len(pattern.findall(joined)), joined


@pytest.mark.parametrize("values", [[3.0], [1, 2], [5, 1, 4, 2, 3, 9, 0.5], list(range(100))])
@pytest.mark.parametrize("q", [10, 90, 92, 98])
def test_percentile_matches_numpy(values, q):
    assert E.percentile(np.array(values, float), q) == pytest.approx(np.percentile(values, q))
