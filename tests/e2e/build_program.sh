#!/usr/bin/env bash
# build_program.sh SOURCE_DIR BUILD_DIR: builds the program for the end-to-end tests, with its front-end
# origin on a free loopback port (kept from the last build while it stays free) and the Figma host on
# loopback too, so the sign-in hand-off can be tried without leaving the machine. The port is written
# to BUILD_DIR/port. The demonstration tool pack is made in BUILD_DIR/tool-pack, and the program accepts
# exactly that pack, so the tests can serve it and watch a whole download.
set -euo pipefail
source_dir=$1
build_dir=$2
mkdir -p "$build_dir"
port_is_free() {
    python3 -c 'import socket, sys; s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null
}
port=$(cat "$build_dir/port" 2>/dev/null || true)
if [ -z "$port" ] || ! port_is_free "$port"; then
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fi
bash "$source_dir/scripts/tool-pack.sh" "$build_dir/tool-pack" >/dev/null
source "$build_dir/tool-pack/tool-pack.env"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DQUILLORY_TESTS=OFF \
    -DQUILLORY_FRONTEND_ORIGIN="http://127.0.0.1:$port" -DQUILLORY_FIGMA_HOST=127.0.0.1 \
    -DQUILLORY_TOOL_PACK_SIZE="$QUILLORY_TOOL_PACK_SIZE" -DQUILLORY_TOOL_PACK_SHA256="$QUILLORY_TOOL_PACK_SHA256" >/dev/null
cmake --build "$build_dir" --target quillory -j "$(nproc)"
echo "$port" >"$build_dir/port"
