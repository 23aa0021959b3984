#!/usr/bin/env bash
# wayland.sh COMMAND ARGS...: runs the command on a Wayland screen: headless weston in a runtime folder
# of its own, with its own session bus, and GTK told to speak Wayland. What GTK and WebKit need there
# is set here, and only here. Weston's headless screen has no seat (no pointer, no keyboard).
set -euo pipefail
if [ "${QUILLORY_WAYLAND_INSIDE:-}" != 1 ]; then
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 QUILLORY_WAYLAND_INSIDE=1
    exec dbus-run-session -- bash "$0" "$@"
fi
XDG_RUNTIME_DIR=$(mktemp -d) # mode 0700, as the protocol asks of it
export XDG_RUNTIME_DIR
socket=quillory-e2e
# --debug lets weston-screenshooter take a picture of the screen.
weston --backend=headless-backend.so --socket="$socket" --width=1600 --height=1000 --use-pixman --debug \
    --idle-time=0 >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null || true; wait "$compositor" 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
    if ! kill -0 "$compositor" 2>/dev/null; then
        cat "$XDG_RUNTIME_DIR/weston.log" >&2
        exit 1
    fi
    sleep 0.05
done
export WAYLAND_DISPLAY=$socket GDK_BACKEND=wayland QUILLORY_E2E_SCREEN=wayland
unset DISPLAY
"$@"
