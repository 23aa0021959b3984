"""How the window and its web view start with WebView2, through the stand-in runtime: the window first,
in its colour, which the runtime is told before its environment exists; the web view without the
browser's own tools and keys; a data folder still held by a copy that just ended waited out."""

from conftest import FRONT_END

BACKGROUND = "FF07080C"  # red 7, green 8, blue 12, opaque


def test_the_window_is_shown_and_its_colour_given_to_the_runtime_before_the_environment_is_made(launch):
    run = launch()
    environment = run.runtime.wait_for("environment")
    assert environment["window_shown"] is True
    assert environment["background_variable"] == BACKGROUND
    run.loaded()
    assert run.runtime.do("state")["background"] == [255, 7, 8, 12]
    assert run.close() == 0


def test_the_web_view_has_no_developer_tools_status_bar_or_browser_keys_as_on_linux(launch):
    run = launch()
    run.loaded()
    settings = run.runtime.do("state")["settings"]
    assert settings["AreDevToolsEnabled"] is False
    assert settings["IsStatusBarEnabled"] is False
    assert settings["AreBrowserAcceleratorKeysEnabled"] is False
    # What the page itself needs stays.
    assert settings["IsScriptEnabled"] is True and settings["IsWebMessageEnabled"] is True
    assert settings["AreDefaultScriptDialogsEnabled"] is True
    assert run.close() == 0


def test_a_data_folder_still_held_for_a_moment_is_waited_for(launch):
    run = launch(QUILLORY_STAND_IN_BUSY="2")
    run.loaded()
    assert run.runtime.count("environment") == 3
    assert run.close() == 0


def test_a_data_folder_held_for_good_ends_the_start_with_the_setup_error(launch):
    run = launch(QUILLORY_STAND_IN_BUSY="1000")
    assert run.wait() == 101
    assert "Failed to setup app: " in run.output()
    # A few tries, not one and not for ever.
    assert 2 < run.runtime.count("environment") < 20


def test_every_handler_is_removed_before_the_web_view_closes(launch):
    run = launch()
    run.loaded()
    started = run.runtime.do("download", uri=FRONT_END + "files/open.bin", path="C:\\elsewhere\\open.bin")
    run.runtime.wait_for("download", download=started["download"])
    assert run.close() == 0
    # A download still under way when the window closes, too.
    assert run.runtime.events("closing")[-1]["registered"] == []
