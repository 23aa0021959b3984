"""The program on a machine whose data folder cannot be written: read-only, or missing where it
cannot be made. The window opens and the page gets a plain answer from every command that needs the
folder."""

import os
import textwrap

import pytest

import conftest

READ_ONLY = "Read-only file system"


@pytest.fixture
def read_only_data(tmp_path, monkeypatch):
    """Runs the program with the folder XDG_DATA_HOME names mounted read-only, in a mount namespace of
    its own (and a user namespace when not run by root), so no privilege is needed."""
    wrapper = tmp_path / "read-only-data"
    namespaces = "--mount" if os.geteuid() == 0 else "--user --map-root-user --mount"
    wrapper.write_text(textwrap.dedent(f"""\
        #!/bin/sh
        exec unshare {namespaces} /bin/sh -c '
            mount --make-rprivate / &&
            mount --bind "$XDG_DATA_HOME" "$XDG_DATA_HOME" &&
            mount -o remount,bind,ro "$XDG_DATA_HOME" &&
            exec "$0"' "{conftest.PROGRAM}"
        """))
    wrapper.chmod(0o755)
    monkeypatch.setattr(conftest, "PROGRAM", wrapper)


@pytest.mark.parametrize("data_folder", ["read-only", "missing"])
def test_the_window_opens_and_commands_answer_plain_texts(server, launch, home, read_only_data, data_folder):
    data = home / "data"
    data.mkdir()
    if data_folder == "read-only":
        (data / "dev.quillory.desktop").mkdir()
        (data / "dev.quillory.desktop" / "save-places.json").write_text("{}")
    server.root_page = "data_folder.html"
    program = launch()
    program.window()
    done = server.wait_report(lambda r: r.get("page") == "data-folder", timeout=60)

    assert done["check"] == {"error": READ_ONLY}
    assert done["get"]["answer"]["have"] is False
    assert done["download"] == {"error": READ_ONLY, "have": False, "id": "clip"}
    assert done["removed"]["answer"]["busy"] is False
    assert sorted(os.listdir(data)) == (["dev.quillory.desktop"] if data_folder == "read-only" else [])
    assert program.close() == 0
