#!/usr/bin/env bash
# second_start_during_error.sh PROGRAM: on a machine without the WebView2 runtime, the program started
# again while the first copy's "Error" box is open does not wait for that copy: it shows its own box at
# once. Key presses close both, and each ends with 101, having said why on standard error.
set -euo pipefail
trap 'echo "second start: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
source "$(dirname "$0")/window_keys.sh"
program=$1
folder=$(mktemp -d)
first=
second=
trap 'kill $first $second 2>/dev/null || true; rm -rf "$folder"' EXIT
fail() {
    echo "second start during the error: $1" >&2
    for copy in first second; do
        echo "--- standard error of the $copy copy:" >&2
        cat "$folder/$copy.stderr" >&2 || true
    done
    exit 1
}

# error_boxes: how many visible windows titled Error there are.
error_boxes() {
    xdotool search --onlyvisible --name '^Error$' 2>/dev/null | wc -l
}

wine "$program" </dev/null >/dev/null 2>"$folder/first.stderr" &
first=$!
wait_for_window Error "$first" || fail "the first copy showed no window titled Error within two minutes"

wine "$program" </dev/null >/dev/null 2>"$folder/second.stderr" &
second=$!
# The first box stays open meanwhile, so the second box cannot be the first copy's turn coming round.
for ((i = 0; i < 1200; i++)); do
    [ "$(error_boxes)" -ge 2 ] && break
    kill -0 "$second" 2>/dev/null || fail "the second start ended without showing its own Error box"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended while its Error box was open"
    sleep 0.1
done
[ "$(error_boxes)" -ge 2 ] || fail "the second start showed no Error box within two minutes"

# While both are open, keys go unaimed to the box in front: focusing either box on the X server takes
# the foreground from both in Wine, and then neither gets a key.
for ((i = 0; i < 120; i++)); do
    kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null || break
    xdotool key Return >/dev/null 2>&1 || true
    sleep 0.5
done
if kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null; then
    fail "neither copy ended within a minute of the key presses"
fi
# The box left is the only one, and can be aimed at.
press_until_ended Error Return "$first" || fail "the first copy did not end within a minute of the key presses"
press_until_ended Error Return "$second" || fail "the second copy did not end within a minute of the key presses"

for copy in first second; do
    status=0
    wait "${!copy}" || status=$?
    [ "$status" -eq 101 ] || fail "the $copy copy ended with $status, not 101"
    # Windows ends the line with a carriage return as well.
    tr -d '\r' <"$folder/$copy.stderr" | grep -qx 'Failed to setup app: the WebView2 runtime is not installed' ||
        fail "the $copy copy's standard error did not give the reason"
done
echo "second start during the error: both copies showed Error, closed with a key, exit code 101 each"
