"""The program's end through the window's close: the exit handler's steps run before the process ends.
The engine runner's own programs ("/bin/bash", "/bin/kill") are the host's under Wine, so these runs
are of the program with a stand-in engine shell and the recorder in their place."""

import json

from conftest import ENGINE, FRONT_END, RECORDER, RUNNER
from test_bridge import call

CLIP_HOOK = "window.quilloryClip&&window.quilloryClip("


def engine_pid(run, job):
    """The process id the job's engine said on its output, as the page received it."""
    def said(event):
        if event["event"] != "script" or not event["text"].startswith(CLIP_HOOK):
            return None
        argument = json.loads(event["text"][len(CLIP_HOOK):-1])
        return argument if argument.get("run") == job and "line" in argument else None

    return said(run.runtime.wait(said, what=f"the first line of {job}"))["line"]


def test_closing_the_window_signals_every_running_engine_before_the_program_ends(launch):
    run = launch(program=RUNNER, QUILLORY_ENGINE_SHELL="Z:" + ENGINE, QUILLORY_ENGINE_KILL="Z:" + RECORDER)
    run.loaded()
    jobs = ["job-one", "job-two"]
    for number, job in enumerate(jobs, start=1):
        assert call(run, FRONT_END, "clip_run", {"args": ["check"], "run": job}, call_id=number) == {"answer": None}
    pids = [engine_pid(run, job) for job in jobs]
    assert run.recorded() == []
    assert run.close() == 0
    # The exit handler waits for each kill, so all of them have written their records by now.
    assert sorted(run.recorded()) == sorted(["-TERM", pid] for pid in pids)
