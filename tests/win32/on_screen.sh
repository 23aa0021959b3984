#!/usr/bin/env bash
# on_screen.sh XVFB PREFIX COMMAND ARGS...: runs the command on a virtual screen of its own (1600x1000x24,
# or as QUILLORY_SCREEN says), with no window manager, in a Wine prefix of its own made afresh at PREFIX.
# Wine's desktop process belongs to the screen it started on, so a prefix that began without one shows
# no windows. A step that fails says which, with what Xvfb or Wine wrote.
set -euo pipefail
trap 'echo "on_screen: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
xvfb=$1
prefix=$2
shift 2
folder=$(mktemp -d)
# No reset when the last client goes: a reset between one Wine program leaving and the next arriving
# refuses the newcomer.
"$xvfb" -noreset -displayfd 3 -screen 0 "${QUILLORY_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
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
    kill -0 "$screen" 2>/dev/null || { echo "on_screen: Xvfb did not start: $(cat "$folder/xvfb.log")" >&2; exit 1; }
    sleep 0.05
done
[ -s "$folder/display" ] || { echo "on_screen: Xvfb gave no screen within 15 s: $(cat "$folder/xvfb.log")" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$folder/display")
# Wine's own error lines are kept, as in the lane.
export DISPLAY WINEPREFIX=$prefix WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
# A server left from an earlier run that was cut off would go on serving the prefix deleted here.
wineserver -k 2>/dev/null || true
wineserver -w
rm -rf "$prefix"
mkdir -p "$prefix"
status=0
# Wine's own error lines are kept for the failure's message.
WINEDEBUG=fixme-all wineboot --init >"$folder/wineboot.log" 2>&1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "on_screen: making the Wine prefix $prefix failed: wineboot --init ended with $status:" >&2
    cat "$folder/wineboot.log" >&2
    exit 1
fi
"$@"
