#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and integration tests and the fuzz targets under
# AddressSanitizer and UndefinedBehaviorSanitizer (one clang build holds both), the unit and integration
# tests under ThreadSanitizer, then everything (engine and end-to-end tests, and the Debian package
# installed, started and removed again) in the development build, and the Windows build's tests under
# Wine. Each step says how long it took; the last line printed is ctest's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The official MCP client, Inspector and conformance suite, and the Node they run on, as locked.
npm ci --prefix tests/interop --no-audit --no-fund --loglevel=error
# The reference URL implementation that the URL library is compared with, as locked.
npm ci --prefix tests/url/reference --no-audit --no-fund --loglevel=error
jobs=$(nproc)

step() { # step NAME COMMAND...: runs the command and says how long it took
    local name=$1 started=$SECONDS
    shift
    "$@"
    echo "test.sh: $name took $((SECONDS - started)) s" >&2
}

for preset in asan tsan default; do
    cmake --preset "$preset" >/dev/null
    step "the $preset build" cmake --build --preset "$preset" -j "$jobs"
done

# Sanitizer runs skip the tests that run other programs for most of their time (engine, window), and
# the package check, which installs the release program.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    step "the asan tests" ctest --preset asan -j "$jobs" -LE 'engine|e2e|package' --timeout 300
# How the URL parser stands against the web-platform-tests cases (a failing case also fails ctest).
grep -h -m 1 '^urltestdata:' build/asan/Testing/Temporary/LastTest.log || true
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    step "the tsan tests" ctest --preset tsan -j "$jobs" -LE 'engine|e2e|package' --timeout 300
# The Windows build, cross-built with mingw-w64, and its tests under Wine.
step "the windows lane" bash scripts/windows-lane.sh "$jobs"
ctest --preset default -j "$jobs" --timeout 600
