#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and integration tests under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then everything (engine and end-to-end tests,
# and the Debian package installed and started) in the development build. The last line printed is
# ctest's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The official MCP client, Inspector and conformance suite, and the Node they run on, as locked.
npm ci --prefix tests/interop --no-audit --no-fund --loglevel=error
jobs=$(nproc)

for preset in fuzz asan tsan default; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset fuzz -j "$jobs"
# Sanitizer runs skip the tests that run other programs for most of their time (engine, window), and
# the package check, which installs the release program.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs" -LE 'engine|e2e|package' --timeout 300
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --preset tsan -j "$jobs" -LE 'engine|e2e|package' --timeout 300
# How the URL parser stands against the web-platform-tests cases (a failing case also fails ctest).
build/default/tests/base_test --gtest_filter='Url.PassesTheWebPlatformTestCases' | grep '^urltestdata:' || true
ctest --preset default -j "$jobs" --timeout 600
