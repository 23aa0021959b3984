#!/usr/bin/env bash
# Runs the program given. With a display it just runs; without one it starts Xvfb, lets the program
# run for a few seconds, saves a screenshot of the screen to build/screenshot.png and ends it.
set -euo pipefail
program=$1
if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
fi
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=$display
# WebKit's sandbox needs user namespaces that a root session in a container may not have.
[ "$(id -u)" -ne 0 ] || export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
"$program" &
app=$!
sleep "${QUILLORY_SHOW_SECONDS:-8}"
mkdir -p build
import -window root build/screenshot.png
echo "screenshot saved to build/screenshot.png"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
