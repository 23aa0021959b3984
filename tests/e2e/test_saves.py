"""Save places in the real window: a target picked in the real save dialog, a file written from the page
in several chunks, an automatic save, and the guard once another program has changed the file."""

import os
import time

from conftest import Gate, answer_dialog


def answer_save_dialog(path):
    """Types the target's full path into the save dialog, as a user would."""
    answer_dialog("Save", ("key", "ctrl+a"), ("type", "--delay", "5", str(path)), None, ("key", "Return"))


def start_and_pick(server, launch, home):
    """Starts the program on the saves page, which asks for a target: the user picks
    Documents/notes.bin. Answers the program, the target and the page's report of the pick."""
    server.root_page = "saves.html"
    target = home / "Documents" / "notes.bin"
    target.parent.mkdir()
    program = launch()
    program.window()
    answer_save_dialog(target)
    return program, target, server.wait_report(lambda r: r.get("page") == "saves" and "picked" in r, timeout=60)


def test_a_picked_target_is_written_in_chunks_and_guarded_against_other_programs(server, launch, home):
    checked, touched = Gate(server, "checked"), Gate(server, "touched")
    program, target, written = start_and_pick(server, launch, home)
    picked = written["picked"]["answer"]
    assert picked["name"] == "notes.bin" and len(picked["id"]) == 32
    # Right after the pick the target does not exist yet, so an automatic save has nothing to guard.
    assert written["autoBeforeAnyWrite"] == {"error": "gone", "chunks": [{"index": 0, "count": 1, "error": "gone"}]}
    assert written["explicit"] == {"error": None, "chunks": [{"index": i, "count": 3, "error": None} for i in range(3)]}
    # Every byte value went through the fallback Base64 and arrived in order.
    assert target.read_bytes() == bytes(range(256)) * 10
    assert not (target.parent / ".notes.bin.quillory-part").exists()
    checked.open()

    assert server.wait_report(lambda r: "automatic" in r)["automatic"]["error"] is None
    assert target.read_text() == "written by an automatic save\n"

    # Another program changes the file; the next automatic save must leave its work alone.
    target.write_text("edited elsewhere\n")
    later = time.time() + 5
    os.utime(target, (later, later))
    touched.open()
    guarded = server.wait_report(lambda r: "afterTouch" in r)
    assert guarded["afterTouch"] == {"error": "changed", "chunks": [{"index": 0, "count": 1, "error": "changed"}]}
    assert target.read_text() == "edited elsewhere\n"
    assert program.close() == 0
