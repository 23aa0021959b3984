#!/usr/bin/env bash
# run_tests.sh BUILD_DIR TEST_FILE: runs one file of end-to-end tests against the program in BUILD_DIR,
# on a virtual screen with its own session bus, with the Debian Python that has pytest. What GTK and
# WebKit need there is set here only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export QUILLORY_E2E_BUILD=$1
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "$here/$2" "${@:3}"
