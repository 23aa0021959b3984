#!/usr/bin/env bash
# with_stand_in_runtime.sh STAND_IN COMMAND ARGS...: installs the stand-in WebView2 runtime in the Wine
# prefix as the installer leaves a runtime installed per machine (the documented version value and the
# loader's folder value, in the 32-bit view), then runs the command.
set -euo pipefail
stand_in=$1
shift
version=131.0.2903.70
client='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
library="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application/$version/EBWebView/x64/EmbeddedBrowserWebView.dll"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
sed 's/$/\r/' >"$folder/runtime.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\$client]
"pv"="$version"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\$client]
"EBWebView"="C:\\\\Program Files (x86)\\\\Microsoft\\\\EdgeWebView\\\\Application\\\\$version"
REG
wine regedit /S "$folder/runtime.reg"
mkdir -p "$(dirname "$library")"
cp "$stand_in" "$library"
"$@"
