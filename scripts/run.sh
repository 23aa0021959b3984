#!/usr/bin/env bash
# Sets up, builds and runs Quillory. Without a display (a server, CI) it runs under Xvfb for a few
# seconds and saves a screenshot of the window to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec bash scripts/show.sh build/default/quillory
