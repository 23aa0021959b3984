#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and integration tests under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then everything (engine and end-to-end tests
# too) in the development build. The last line printed is ctest's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The official MCP client, Inspector and conformance suite, and the Node they run on, as locked.
npm ci --prefix tests/interop --no-audit --no-fund --loglevel=error
jobs=$(nproc)

for preset in asan tsan default; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

# Sanitizer runs skip the tests that run other programs for most of their time (engine, window).
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs" -LE 'engine|e2e' --timeout 300
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --preset tsan -j "$jobs" -LE 'engine|e2e' --timeout 300
# libFuzzer targets (clang, ASan+UBSan), a fixed budget each from their committed seeds; a crash
# fails the run and leaves its input in build/fuzz.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for seeds in fuzz/corpus/*/; do
    name=$(basename "$seeds")
    work=$(mktemp -d)
    if ! (cd build/fuzz && "fuzz/${name}_fuzzer" -max_total_time=20 -seed=1 "$work" "../../$seeds" >"$name.log" 2>&1); then
        tail -40 "build/fuzz/$name.log"
        exit 1
    fi
    echo "fuzz: ${name}_fuzzer ran clean for 20 s ($(grep -o 'Done [0-9]* runs' "build/fuzz/$name.log"))"
    rm -rf "$work"
done

ctest --preset default -j "$jobs" --timeout 600
