"""The window tests: the program under Wine on run_window_tests.sh's virtual screen, with the stand-in
WebView2 runtime installed in the prefix as an installer would leave a runtime, per machine."""

import os
import pathlib
import re
import shutil
import subprocess

import pytest

from stand_in import Listener
from waiting import wait_until  # noqa: F401  (the tests take it from here)

PROGRAM = os.environ["QUILLORY_WINDOW_PROGRAM"]
RUNTIME = os.environ["QUILLORY_WINDOW_RUNTIME"]
PROBE = os.environ["QUILLORY_WINDOW_PROBE"]
RECORDER = os.environ["QUILLORY_WINDOW_RECORDER"]
RUNNER = os.environ["QUILLORY_WINDOW_RUNNER"]
ENGINE = os.environ["QUILLORY_WINDOW_ENGINE"]
# A Windows program that sends a request to a loopback port and prints the answer: the program's loopback
# servers admit only their user's programs, and Wine names no owner for a Linux program's socket.
CLIENT = os.environ["QUILLORY_WINDOW_CLIENT"]
PREFIX = pathlib.Path(os.environ["WINEPREFIX"])
HOME = pathlib.Path(os.environ["HOME"])
DOWNLOADS = HOME / "Downloads"

VERSION = "131.0.2903.70"
RUNTIME_KEY = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
# The lane keeps Wine's own error lines ("0123:err:channel:function ..."), so that a start Wine cannot
# make says why.
WINE_ERROR_LINE = re.compile(r"[0-9a-f]{4,}:err:")
FRONT_END = "https://app.quillory.example/"
# The prefix's user folder, as the program sees it.
USER_FOLDER = "C:\\users\\" + os.environ.get("USER", "root")


def wine(*args, **options):
    return subprocess.run(["wine", *args], capture_output=True, text=True, timeout=120, **options)


def loopback_request(port, request):
    """What a loopback server of the program answers to the request, sent by a Windows program."""
    done = wine(CLIENT, str(port), input=request)
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.fixture(scope="session", autouse=True)
def installed_runtime():
    """The documented per-machine version value, the loader's folder value in the 32-bit view, and the
    library in the version's folder."""
    folder = PREFIX / "drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application" / VERSION
    (folder / "EBWebView/x64").mkdir(parents=True)
    shutil.copy(RUNTIME, folder / "EBWebView/x64/EmbeddedBrowserWebView.dll")
    windows_folder = f"C:\\\\Program Files (x86)\\\\Microsoft\\\\EdgeWebView\\\\Application\\\\{VERSION}"
    registry = PREFIX / "stand-in-runtime.reg"
    registry.write_text(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{RUNTIME_KEY}]\r\n"
        f'"pv"="{VERSION}"\r\n\r\n'
        f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\{RUNTIME_KEY}]\r\n"
        f'"EBWebView"="{windows_folder}"\r\n')
    done = wine("regedit", "/S", str(registry))
    assert done.returncode == 0, (done.returncode, done.stdout, done.stderr)
    # The system-browser hand-off starts the system's rundll32: here a recorder of its arguments.
    shutil.copy(RECORDER, PREFIX / "drive_c/windows/system32/rundll32.exe")
    # Keeps Wine's server and services up between the runs of the program.
    keeper = subprocess.Popen(["wine", PROBE, "hang"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    yield
    keeper.kill()


class Run:
    """One run of the program, with the stand-in runtime's channel."""

    def __init__(self, log, env, program):
        self.log = log
        self.handed_off = log.with_suffix(".browser")
        self.handed_off.mkdir()
        self._listener = Listener()
        with open(log, "wb") as output:
            self.process = subprocess.Popen(
                ["wine", program], stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                env={**os.environ, "QUILLORY_STAND_IN_PORT": str(self._listener.port),
                     "QUILLORY_RECORD": "Z:" + str(self.handed_off) + "\\",
                     # Wine would run its own rundll32 in place of the recorder.
                     "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "") + ";rundll32.exe=n", **env})
        self.runtime = self._listener.accept(self.process)
        self._listener.close()

    def output(self):
        """What the program wrote, without the error lines Wine writes beside it (they stay in the log)."""
        text = self.log.read_bytes().decode(errors="replace").replace("\r\n", "\n")
        return "".join(line for line in text.splitlines(keepends=True) if not WINE_ERROR_LINE.match(line))

    def recorded(self):
        """The arguments of each run of the recorder that has written what it was given, oldest first."""
        records = sorted(self.handed_off.glob("*.txt"), key=lambda path: path.stat().st_mtime_ns)
        return [record.read_text().splitlines() for record in records]

    def browser_addresses(self):
        """The addresses handed to rundll32 after "url.dll,FileProtocolHandler"."""
        addresses = []
        for arguments in self.recorded():
            assert arguments[:1] == ["url.dll,FileProtocolHandler"] and len(arguments) == 2, arguments
            addresses.append(arguments[1])
        return addresses

    def loaded(self):
        """The front end's document, once the runtime has made it."""
        return self.runtime.wait_for("document", uri=FRONT_END)

    def wait(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end:\n" + self.output())

    def close(self):
        """Closes the window as the user's close button does, and answers the exit code."""
        probe("close")
        return self.wait()


@pytest.fixture
def launch(tmp_path):
    runs = []

    def start(program=PROGRAM, **env):
        run = Run(tmp_path / f"program-{len(runs) + 1}.log", env, program)
        runs.append(run)
        return run

    yield start
    for run in runs:
        if run.process.poll() is None:
            run.process.kill()
            run.process.wait()
        else:
            # What the runtime finds as the process ends (references never released) comes last.
            run.runtime.wait_for("gone", timeout=30)
        run.runtime.close()
        faults = [e["text"] for e in run.runtime.events("fault")]
        assert not faults, f"the stand-in runtime saw faults of the host: {faults}"


def probe(*args):
    """The window probe's answer: what Win32 says of the program's window, from another process."""
    done = wine(PROBE, *args)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.fixture
def downloads():
    for entry in DOWNLOADS.iterdir():
        entry.unlink()
    return DOWNLOADS
