#!/usr/bin/env bash
# run_window_tests.sh XVFB FOLDER PROGRAM RUNTIME PROBE RECORDER RUNNER ENGINE [PYTEST ARGS...]: the
# window tests, on a virtual screen of their own, in a Wine prefix of their own at FOLDER/wine with the
# stand-in runtime installed where the loader looks and RECORDER in place of rundll32; RUNNER is the
# program with the engine runner's programs chosen by the test, ENGINE the stand-in engine's shell.
# The prefix's home is FOLDER/home, so downloads land in FOLDER/home/Downloads; each run's log is kept
# under FOLDER/runs.
set -euo pipefail
trap 'echo "window tests: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
xvfb=$1
folder=$2
export QUILLORY_WINDOW_PROGRAM=$3 QUILLORY_WINDOW_RUNTIME=$4 QUILLORY_WINDOW_PROBE=$5 QUILLORY_WINDOW_RECORDER=$6
export QUILLORY_WINDOW_RUNNER=$7 QUILLORY_WINDOW_ENGINE=$8
shift 8
rm -rf "$folder"
mkdir -p "$folder/home/Downloads"
export HOME=$folder/home XDG_DOWNLOAD_DIR=$folder/home/Downloads
# Room for the window at one and a half times the scale.
export QUILLORY_SCREEN=2600x1700x24
exec bash "$here/../on_screen.sh" "$xvfb" "$folder/wine" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp "$folder/runs" "$here" "$@"
