#!/usr/bin/env bash
# answer_dialogs.sh PROGRAM ARGS...: runs the Windows test program under Wine and plays the user for it.
# xdotool cannot be run from inside Wine, so the program writes what it wants done into a request file
# (the dialog's title on the first line, then one xdotool command a line) and this loop does it, again
# and again while the request stands: the keys can reach a dialog before it is ready for them.
set -euo pipefail
trap 'echo "answer dialogs: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
QUILLORY_DIALOG_REQUEST="Z:$(printf '%s' "$folder/request" | tr / '\\')"
export QUILLORY_DIALOG_REQUEST

wine "$@" &
program=$!
while kill -0 "$program" 2>/dev/null; do
    if [ -s "$folder/request" ]; then
        mapfile -t request <"$folder/request"
        title=${request[0]}
        if xdotool search --onlyvisible --name "^$title\$" windowfocus >/dev/null 2>&1; then
            for step in "${request[@]:1}"; do
                # Each step is one xdotool command line of words; a quoted word holds spaces.
                eval "xdotool $step" >/dev/null 2>&1 || true
            done
            # Time for the answer to reach the program, which then takes its request back.
            for ((i = 0; i < 50; i++)); do
                [ -s "$folder/request" ] || break
                sleep 0.1
            done
        fi
    fi
    sleep 0.1
done
wait "$program"
