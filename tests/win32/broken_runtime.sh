#!/usr/bin/env bash
# broken_runtime.sh PROGRAM STAND_IN NO_ENTRY: a WebView2 runtime that is installed but does not work
# ends the program with the setup error on standard error and exit code 101, and shows no "Error" box
# (that is for a missing runtime): a file in the library's place that is no library, a library without
# the runtime's entry point, and the stand-in runtime told to fail its environment or its web view.
set -euo pipefail
program=$1
stand_in=$2
no_entry=$3
version=131.0.2903.70
client='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
library="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application/$version/EBWebView/x64/EmbeddedBrowserWebView.dll"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() {
    echo "broken runtime: $1" >&2
    cat "$folder/stderr" >&2 || true
    exit 1
}

# Installed per machine, as the installer leaves it: the documented version value and the loader's
# folder value, both in the 32-bit view.
sed 's/$/\r/' >"$folder/runtime.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\$client]
"pv"="$version"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\$client]
"EBWebView"="C:\\\\Program Files (x86)\\\\Microsoft\\\\EdgeWebView\\\\Application\\\\$version"
REG
wine regedit /S "$folder/runtime.reg"
mkdir -p "$(dirname "$library")"
printf 'MZ but no library\n' >"$folder/no-library.dll"

# What stands in the library's place, what the stand-in is told to fail, and the start of the one line
# on standard error, which goes on after a space with the system's text for the failure.
while IFS='|' read -r file failing expected; do
    cp "$file" "$library"
    status=0
    # A box left open would keep the program running: the wait for its end is bounded.
    QUILLORY_STAND_IN_FAIL=$failing timeout 120 wine "$program" </dev/null >/dev/null 2>"$folder/stderr" ||
        status=$?
    [ "$status" -eq 101 ] || fail "$file ($failing): the program ended with $status, not 101"
    tr -d '\r' <"$folder/stderr" >"$folder/lines"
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
