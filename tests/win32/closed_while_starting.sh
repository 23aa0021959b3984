#!/usr/bin/env bash
# closed_while_starting.sh PROGRAM STAND_IN: the window closed while the web view is still being made
# (the stand-in runtime never answers for it) ends the program as any close does: exit code 0, nothing
# on standard error.
set -euo pipefail
trap 'echo "closed while starting: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
source "$(dirname "$0")/install_runtime.sh"
source "$(dirname "$0")/window_keys.sh"
source "$(dirname "$0")/program_output.sh"
program=$1
folder=$(mktemp -d)
trap 'kill "$started" 2>/dev/null || true; rm -rf "$folder"' EXIT
fail() {
    echo "closed while starting: $1" >&2
    cat "$folder/stderr" >&2 || true
    exit 1
}

install_runtime "$2"
QUILLORY_STAND_IN_FAIL=controller_answer wine "$program" </dev/null >/dev/null 2>"$folder/stderr" &
started=$!

wait_for_window Quillory "$started" || fail "no window titled Quillory appeared within two minutes"
# Alt+F4 as the user would press it.
press_until_ended Quillory alt+F4 "$started" || fail "the program did not end within a minute of the key presses"

status=0
wait "$started" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status, not 0"
[ -z "$(programs_own_lines "$folder/stderr")" ] || fail "the program wrote to standard error"
echo "closed while starting: closed with Alt+F4, exit code 0"
