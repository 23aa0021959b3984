#!/usr/bin/env bash
# run_tests.sh BUILD_DIR TEST_FILE [PYTEST ARGS...]: runs one file of end-to-end tests against the
# program in BUILD_DIR, with the Debian Python that has pytest, on the screen QUILLORY_E2E_SCREEN names:
# x11 (the default) or wayland.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export QUILLORY_E2E_BUILD=$1
screen=headless.sh
if [ "${QUILLORY_E2E_SCREEN:-x11}" = wayland ]; then screen=wayland.sh; fi
exec bash "$here/$screen" /usr/bin/python3 -m pytest -q -p no:cacheprovider "$here/$2" "${@:3}"
