#!/usr/bin/env bash
# on_screen.sh XVFB PREFIX COMMAND ARGS...: runs the command on a virtual screen of its own (1600x1000x24,
# or as QUILLORY_SCREEN says), with no window manager, in a Wine prefix of its own made afresh at PREFIX.
# Wine's desktop process belongs to the screen it started on, so a prefix that began without one shows
# no windows.
set -euo pipefail
xvfb=$1
prefix=$2
shift 2
folder=$(mktemp -d)
"$xvfb" -displayfd 3 -screen 0 "${QUILLORY_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$folder/display" 2>/dev/null &
screen=$!
finish() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    kill "$screen" 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT
# Xvfb writes the number once it takes connections.
for ((i = 0; i < 300; i++)); do
    [ -s "$folder/display" ] && break
    kill -0 "$screen" 2>/dev/null || { echo "on_screen: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -s "$folder/display" ] || { echo "on_screen: Xvfb gave no screen within 15 s" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$folder/display")
export DISPLAY WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$prefix"
mkdir -p "$prefix"
wineboot --init >/dev/null 2>&1
"$@"
