#!/usr/bin/env bash
# The Windows lane: cross-builds the Windows preset with mingw-w64 and runs its tests under Wine, in a
# Wine prefix of its own inside the build folder, made afresh for each run. Fails when the toolchain or
# Wine is missing. Usage: scripts/windows-lane.sh [JOBS [CTEST ARGS...]], e.g. -L e2e to run only those.
set -euo pipefail
trap 'echo "windows lane: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
# Wine needs a few fixed addresses, the shared user data at 0x7ffe0000 among them. With the kernel's
# address randomisation a library or the stack now and then lands there first, about once in 2,000
# starts, and Wine ends the program at once ("failed to map the shared user data: c0000018"). So the
# lane, and every program it starts, runs without randomisation where the system allows that.
if ! ((0x$(cat /proc/self/personality) & 0x0040000)); then
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        exec setarch "$(uname -m)" -R bash "$0" "$@"
    fi
    echo "windows lane: address randomisation cannot be turned off here, so Wine may now and then fail" \
        "to start a program (\"failed to map the shared user data\")" >&2
fi
cd "$(dirname "$0")/.."
jobs=${1:-8}
shift $(($# > 0 ? 1 : 0))

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver wineboot; do
    command -v "$tool" >/dev/null || { echo "windows lane: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# One prefix per run. Wine starts its own services with the first program; started here rather than
# under ctest, they do not hold ctest's output pipe open, and the program kept running below keeps them
# up, with the server, until the tests are done.
# Wine's own error lines are kept, so that a program Wine could not start says why; its other channels
# are off, and "-all" first keeps Debian's launcher from printing its hint about 32-bit Wine.
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
logs=$PWD/build/windows/wine-logs
wineserver -k 2>/dev/null || true
wineserver -w
rm -rf "$WINEPREFIX" "$logs"
mkdir -p "$WINEPREFIX" "$logs"
# says_why LOG COMMAND...: runs the command with its output in LOG, which is shown if it fails.
says_why() {
    local log=$1 status=0
    shift
    "$@" >"$log" 2>&1 </dev/null || status=$?
    [ "$status" -eq 0 ] && return 0
    echo "windows lane: $* failed with exit code $status:" >&2
    cat "$log" >&2
    return "$status"
}
wineserver -p
# Wine's own error lines are kept for the failure's message.
WINEDEBUG=fixme-all says_why "$logs/wineboot.log" wineboot --init
says_why "$logs/first-program.log" wine cmd /c exit
wine build/windows/tests/process_child.exe hang </dev/null >"$logs/keeper.log" 2>&1 &
keeper=$!
finish() {
    kill "$keeper" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
trap finish EXIT

status=0
# A test that fails is run once more, and both runs stay in the log, so that a start that Wine fails
# for a reason of its own (its error lines say which) does not fail the whole lane. A fault of ours
# fails both runs.
ctest --preset windows -j "$jobs" --timeout 300 --repeat until-pass:2 "$@" || status=$?
grep -h -m 1 '^urltestdata:' build/windows/Testing/Temporary/LastTest.log || true
# The keeper holds the prefix's server and services up; tests that ran after it ended met them starting
# again.
if ! kill -0 "$keeper" 2>/dev/null; then
    echo "windows lane: the program that keeps Wine's server up ended during the tests:" >&2
    cat "$logs/keeper.log" >&2
    status=1
fi
exit "$status"
