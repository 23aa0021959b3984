"""The main window through the stand-in runtime: what the program asks of the web view, the window's
size, limits and colour as Win32 and the screen show them, and its end."""

import json
import subprocess

import pytest

from conftest import FRONT_END, PREFIX, USER_FOLDER, probe, wait_until, wine

USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 QuilloryWin/0.7")
START_ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                   "--autoplay-policy=no-user-gesture-required")


def geometry():
    return json.loads(probe("geometry"))


def screen_pixel(x, y):
    """The colour at a point of the virtual screen, as X shows it."""
    shot = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                          check=True, capture_output=True, text=True, timeout=30).stdout
    return tuple(int(v) for v in shot.splitlines()[1].split("(")[1].split(")")[0].split(",")[:3])


def test_the_web_view_is_made_with_the_programs_settings_and_the_bridge_before_the_first_document(launch):
    run = launch()
    environment = run.runtime.wait_for("environment")
    assert environment["runtime_type"] == 0
    assert environment["options"]["AdditionalBrowserArguments"] == START_ARGUMENTS
    # The program's own options object answers no newer options interface.
    assert environment["options"]["answers"] == []
    # A folder of the user's, not one beside the program.
    assert environment["data_folder"] == USER_FOLDER + "\\AppData\\Local\\dev.quillory.desktop"
    document = run.loaded()
    assert len(document["scripts"]) == 1 and "window.quillory" in document["scripts"][0]
    state = run.runtime.do("state")
    assert state["settings"]["UserAgent"] == USER_AGENT
    assert state["settings"]["IsWebMessageEnabled"] is True
    assert state["background"] == [255, 7, 8, 12]
    assert run.runtime.events("host_navigate") == [{"event": "host_navigate", "uri": FRONT_END}]
    assert run.close() == 0


def test_the_window_is_titled_sized_centred_and_shows_its_colour_until_the_page_paints(launch):
    run = launch()
    run.loaded()
    shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillory$"], capture_output=True,
                           text=True, timeout=30).stdout.split()
    assert len(shown) == 1
    window = geometry()
    assert window["dpi"] == 96 and window["client"] == [1440, 900]
    left, top, right, bottom = window["frame"]
    width, height = window["screen"]
    assert abs((left + right) - width) <= 1 and abs((top + bottom) - height) <= 1
    # The web view fills the client area, and nothing has painted over its background.
    assert window["view"] == [0, 0, 1440, 900] and window["view_visible"]
    assert window["centre"] == [7, 8, 12]
    x, y = window["origin"]
    assert wait_until(lambda: screen_pixel(x + 720, y + 450) == (7, 8, 12))
    assert run.close() == 0


def test_the_window_keeps_its_minimum_size_and_the_web_view_follows_every_change(launch):
    run = launch()
    run.loaded()
    for asked, client in [((500, 300), [960, 620]), ((1200, 800), None), ((961, 621), None)]:
        got = json.loads(probe("resize", *map(str, asked)))
        if client:
            assert got == client, asked
        else:
            assert got[0] >= 960 and got[1] >= 620, asked
        state = run.runtime.do("state")
        assert state["bounds"] == [0, 0, *got], asked
    probe("show", "minimize")
    assert wait_until(lambda: run.runtime.do("state")["visible"] is False)
    probe("show", "restore")
    assert wait_until(lambda: run.runtime.do("state")["visible"] is True)
    assert run.runtime.do("state")["bounds"] == [0, 0, *geometry()["client"]]
    assert run.close() == 0


@pytest.fixture
def scale():
    """Sets the scale that programs started next run at, as the display settings do; back to 100%
    afterwards."""
    def set_dpi(dpi):
        registry = PREFIX / "scale.reg"
        registry.write_text("Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                            f'"LogPixels"=dword:{dpi:08x}\r\n')
        assert wine("regedit", "/S", str(registry)).returncode == 0

    yield set_dpi
    set_dpi(96)


def test_at_one_and_a_half_times_the_scale_the_sizes_are_logical_pixels(launch, scale):
    scale(144)
    run = launch()
    run.loaded()
    window = geometry()
    # Wine answers another process's window at 100%; the probe's own scale is the program's.
    assert window["system_dpi"] == 144 and window["client"] == [2160, 1350], window
    left, top, right, bottom = window["frame"]
    width, height = window["screen"]
    assert abs((left + right) - width) <= 1 and abs((top + bottom) - height) <= 1
    assert run.runtime.do("state")["bounds"] == [0, 0, 2160, 1350]
    assert json.loads(probe("resize", "500", "300")) == [1440, 930]
    assert run.runtime.do("state")["bounds"] == [0, 0, 1440, 930]
    assert run.close() == 0


def test_closing_the_window_ends_the_program_with_0_having_released_every_object(launch):
    run = launch()
    run.loaded()
    assert run.close() == 0
    # The stand-in's books once the controller was closed and the environment released.
    assert run.runtime.events("held")[-1]["objects"] == []
    assert run.runtime.events("fault") == []
    assert "Quillory" not in run.output() and "error" not in run.output()
