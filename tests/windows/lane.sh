#!/usr/bin/env bash
# The Windows lane: cross-builds the Windows preset with mingw-w64 and runs its tests under Wine, in a
# Wine prefix of its own inside the build folder, made afresh for each run. Fails when the toolchain or
# Wine is missing. Usage: tests/windows/lane.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${1:-8}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver wineboot; do
    command -v "$tool" >/dev/null || { echo "windows lane: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# One prefix per run. Wine starts its own services with the first program; started here rather than
# under ctest, they do not hold ctest's output pipe open, and the program kept running below keeps them
# up, with the server, until the tests are done.
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1
wine build/windows/tests/process_child.exe hang </dev/null >/dev/null 2>&1 &
keeper=$!
finish() {
    kill "$keeper" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
trap finish EXIT

status=0
ctest --preset windows -j "$jobs" --timeout 300 || status=$?
grep -h -m 1 '^urltestdata:' build/windows/Testing/Temporary/LastTest.log || true
exit "$status"
