#!/usr/bin/env bash
# Benchmarks the assistant bridge against a plain Node http server and the official MCP SDK server,
# in one run on this machine (the bench preset's release build). Usage:
# bash scripts/bench-mcp.sh [SECONDS per run] [BASELINE_HOST: a quillory_mcp_test_host built from another commit]
set -euo pipefail
cd "$(dirname "$0")/.."
npm ci --prefix bench/node --no-audit --no-fund --loglevel=error
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target quillory_mcp_test_host mcp_load
node bench/node/mcp_bench.mjs build/bench/tests/quillory_mcp_test_host build/bench/bench/mcp_load "${1:-5}" ${2:+"$2"}
