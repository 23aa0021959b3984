#!/usr/bin/env bash
# Sets up, builds and runs Quillory with the companion console (web/) as its front end, served on
# 127.0.0.1 together with a demonstration tool pack that this build accepts, so the Tool kit panel can
# show a whole download. Without a display it runs under Xvfb, saves a screenshot of the window once the
# console has loaded, prints its path and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The front-end origin is compiled in, so keep one port from run to run while it is free.
port_is_free() {
    python3 -c 'import socket, sys; s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null
}
port=${QUILLORY_CONSOLE_PORT:-47800}
if ! port_is_free "$port"; then
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fi

bash scripts/tool-pack.sh build/tool-pack >/dev/null
source build/tool-pack/tool-pack.env
cmake -S . -B build/run -G Ninja -DQUILLORY_TESTS=OFF -DQUILLORY_FRONTEND_ORIGIN="http://127.0.0.1:$port" \
    -DQUILLORY_TOOL_PACK_SIZE="$QUILLORY_TOOL_PACK_SIZE" -DQUILLORY_TOOL_PACK_SHA256="$QUILLORY_TOOL_PACK_SHA256" >/dev/null
cmake --build build/run -j "$(nproc)"
exec bash scripts/show.sh build/run/quillory "$port" build/tool-pack/download/tools
