#!/usr/bin/env bash
# missing_runtime.sh PROGRAM: on a machine without the WebView2 runtime the program shows the "Error"
# message box, a key press closes it, and it ends with exit code 101, having said why on standard error.
set -euo pipefail
trap 'echo "missing runtime: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
source "$(dirname "$0")/window_keys.sh"
program=$1
folder=$(mktemp -d)
trap 'kill "$started" 2>/dev/null || true; rm -rf "$folder"' EXIT
fail() {
    echo "missing runtime: $1" >&2
    cat "$folder/stderr" >&2 || true
    exit 1
}

wine "$program" 2>"$folder/stderr" &
started=$!

wait_for_window Error "$started" || fail "no window titled Error appeared within two minutes"
press_until_ended Error Return "$started" || fail "the program did not end within a minute of the key presses"

status=0
wait "$started" || status=$?
[ "$status" -eq 101 ] || fail "the program ended with $status, not 101"
# Windows ends the line with a carriage return as well.
tr -d '\r' <"$folder/stderr" | grep -qx 'Failed to setup app: the WebView2 runtime is not installed' ||
    fail "standard error did not give the reason"
echo "missing runtime: Error shown, closed with a key, exit code 101"
