#!/usr/bin/env bash
# Runs a test lane again and again beside a CPU load, to find the tests that fail only on a busy
# machine before CI does, and reports every failed run with its logs.
#
# Usage: scripts/stress.sh [-n RUNS] [-j JOBS] [-l LOAD] [-p PRESET] [-o FOLDER] [-- CTEST ARGS...]
#   -n RUNS    how many runs (default 10)
#   -j JOBS    the lane's parallelism (default: one job a core)
#   -l LOAD    busy loops beside each run (default: one a core; 0 for none)
#   -p PRESET  windows (default): each run is scripts/windows-lane.sh, with its build and a fresh Wine
#              prefix; any other preset: ctest --preset PRESET on its build as it stands
#   -o FOLDER  where the logs go (default build/stress/<date and time>)
#   CTEST ARGS choose the tests, e.g. -L e2e or -R 'Socket\.' (default: all of the lane)
# Each run's output is FOLDER/run-N.log; a failed run's ctest log, list of failed tests and the window
# tests' own logs are kept beside it as FOLDER/run-N/. A run in which a test failed once counts as
# failed even when the test passed when run again. Exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=10
jobs=$(nproc)
load=$(nproc)
preset=windows
folder=
while getopts "n:j:l:p:o:" option; do
    case "$option" in
        n) runs=$OPTARG ;;
        j) jobs=$OPTARG ;;
        l) load=$OPTARG ;;
        p) preset=$OPTARG ;;
        o) folder=$OPTARG ;;
        *) sed -n '5,14p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
ctest_args=("$@")
folder=${folder:-build/stress/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
build=build/$preset
[ "$preset" = windows ] || [ -d "$build" ] || { echo "stress: $build is not built (cmake --build --preset $preset)" >&2; exit 2; }

# The load: busy loops, each ended after the run and bounded in time on its own in case this script
# is killed before it can end them.
loops=()
start_load() {
    local i
    for ((i = 0; i < load; i++)); do
        timeout 7200 sh -c 'while :; do :; done' &
        loops+=($!)
    done
}
stop_load() {
    local loop
    for loop in "${loops[@]}"; do
        kill "$loop" 2>/dev/null || true
    done
    for loop in "${loops[@]}"; do
        wait "$loop" 2>/dev/null || true
    done
    loops=()
}
trap stop_load EXIT

run_once() {
    rm -f "$build/Testing/Temporary/LastTestsFailed.log"
    if [ "$preset" = windows ]; then
        bash scripts/windows-lane.sh "$jobs" "${ctest_args[@]}"
    else
        ctest --preset "$preset" -j "$jobs" --timeout 300 "${ctest_args[@]}"
    fi
}

# Keeps what tells why a run failed: ctest's full log, its list of failures, and the logs the window
# tests keep of each run of the program.
keep_logs() {
    local kept=$1 temporary=$build/Testing/Temporary
    mkdir -p "$kept"
    cp "$temporary/LastTest.log" "$kept/" 2>/dev/null || true
    cp "$temporary/LastTestsFailed.log" "$kept/" 2>/dev/null || true
    if [ -d "$build/tests/win32/win32_window/runs" ] && grep -q ':win32_window$' "$kept/LastTestsFailed.log" 2>/dev/null; then
        cp -r "$build/tests/win32/win32_window/runs" "$kept/win32_window-runs"
    fi
}

echo "stress: $runs runs of the $preset lane${ctest_args[*]:+ (${ctest_args[*]})}, $jobs jobs, beside $load busy loops; logs in $folder"
failed=()
for ((run = 1; run <= runs; run++)); do
    log=$folder/run-$run.log
    started=$SECONDS
    start_load
    status=0
    run_once >"$log" 2>&1 || status=$?
    stop_load
    # The lane runs a failed test once more; a test that passed only then still failed once.
    retried=$(grep -E '\*\*\*(Failed|Timeout|Exception|Not Run)' "$log" || true)
    if [ "$status" -eq 0 ] && [ -z "$retried" ]; then
        echo "stress: run $run passed in $((SECONDS - started)) s"
        continue
    fi
    keep_logs "$folder/run-$run"
    failed+=("$run")
    if [ "$status" -eq 0 ]; then
        echo "stress: run $run passed in $((SECONDS - started)) s only as a test passed when run again; output: $log"
        printf '%s\n' "$retried" | sed 's/^ */stress:   failed once: /'
        continue
    fi
    echo "stress: run $run FAILED (exit $status) in $((SECONDS - started)) s; output: $log; ctest's logs: $folder/run-$run/"
    # The failed tests and the lines ctest printed for them, and the last lines when ctest never ran.
    if [ -s "$folder/run-$run/LastTestsFailed.log" ]; then
        sed 's/^/stress:   failed: /' "$folder/run-$run/LastTestsFailed.log"
    else
        tail -n 15 "$log" | sed 's/^/stress:   | /'
    fi
done
echo "stress: $((runs - ${#failed[@]})) of $runs runs passed${failed[*]:+; failed: runs ${failed[*]}}"
[ "${#failed[@]}" -eq 0 ]
