#!/usr/bin/env bash
# broken_runtime.sh PROGRAM STAND_IN NO_ENTRY: a WebView2 runtime that is installed but does not work
# ends the program with the setup error on standard error and exit code 101, and shows no "Error" box
# (that is for a missing runtime): a file in the library's place that is no library, a library without
# the runtime's entry point, and the stand-in runtime told to fail its environment or its web view.
set -euo pipefail
trap 'echo "broken runtime: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
source "$(dirname "$0")/install_runtime.sh"
source "$(dirname "$0")/program_output.sh"
program=$1
stand_in=$2
no_entry=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() {
    echo "broken runtime: $1" >&2
    cat "$folder/stderr" >&2 || true
    exit 1
}

printf 'MZ but no library\n' >"$folder/no-library.dll"

# What stands in the library's place, what the stand-in is told to fail, and the start of the one line
# on standard error, which goes on after a space with the system's text for the failure.
while IFS='|' read -r file failing expected; do
    install_runtime "$file"
    status=0
    # A box left open would keep the program running: the wait for its end is bounded.
    QUILLORY_STAND_IN_FAIL=$failing timeout 120 wine "$program" </dev/null >/dev/null 2>"$folder/stderr" ||
        status=$?
    [ "$status" -eq 101 ] || fail "$file ($failing): the program ended with $status, not 101"
    programs_own_lines "$folder/stderr" >"$folder/lines"
    [ "$(wc -l <"$folder/lines")" -eq 1 ] || fail "$file ($failing): standard error is not one line"
    line=$(cat "$folder/lines")
    [[ "$line" == "$expected "?* ]] || fail "$file ($failing): standard error does not begin '$expected '"
    echo "broken runtime: $line"
done <<CASES
$folder/no-library.dll||Failed to setup app: the WebView2 runtime could not be loaded:
$no_entry||Failed to setup app: the WebView2 runtime could not be loaded:
$stand_in|environment|Failed to setup app: the WebView2 runtime could not create its environment:
$stand_in|controller|Failed to setup app: the WebView2 runtime could not create the web view:
CASES
