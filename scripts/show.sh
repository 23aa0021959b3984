#!/usr/bin/env bash
# show.sh PROGRAM PORT [TOOL_PIECES]: serves the console (web/) on 127.0.0.1:PORT, and the folder
# TOOL_PIECES under /download/tools/ when given, and runs the program. On the user's screen (X11 or
# Wayland, whichever GTK finds) it runs until the window is closed. Without one it runs both under Xvfb
# with a window manager, waits for the console to load, saves build/screenshot.png, prints its path and
# closes the window.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "$1")
port=$2
# The console's contract module is made by the build, into web/ of the program's build folder.
made=$(dirname "$program")/web
if [ ! -f "$made/contract.js" ]; then
    echo "show: $made/contract.js is missing; build the program with CMake first" >&2
    exit 1
fi
pieces=()
if [ -n "${3:-}" ]; then pieces=(--mount "download/tools=$(realpath "$3")"); fi

# A Wayland compositor may be there without WAYLAND_DISPLAY: GTK then tries its default socket.
users_screen() {
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] ||
        { [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/wayland-0" ]; }
}

if ! users_screen && [ "${QUILLORY_SHOW_HEADLESS:-}" != 1 ]; then
    # The session bus and in-memory settings keep GTK and WebKit quiet on a machine without a desktop.
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 WEBKIT_A11Y_BUS_ADDRESS= QUILLORY_SHOW_HEADLESS=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

mkdir -p build
log=$(mktemp)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -f "$log"
}
trap cleanup EXIT

python3 scripts/page_server.py --root web --layer "$made" --port "$port" "${pieces[@]}" >"$log" &
pids+=($!)
wait_for() { # wait_for TEXT SECONDS
    for _ in $(seq $(($2 * 10))); do
        grep -q "$1" "$log" && return 0
        sleep 0.1
    done
    echo "show: gave up waiting for $1" >&2
    return 1
}
wait_for listening 10
echo "console served at http://127.0.0.1:$port"

if [ "${QUILLORY_SHOW_HEADLESS:-}" != 1 ]; then
    "$program"
    exit
fi

openbox >/dev/null 2>&1 &
pids+=($!)
"$program" &
app=$!
# A first run starts the web view cold, which can take a while on a slow machine.
wait_for console-ready 120
window=$(xdotool search --onlyvisible --name '^Quillory$' | head -n 1)
shot=$(realpath build)/screenshot.png
# The page has painted, but the screen may show it a moment later: a window that is one flat colour
# is not on screen yet, so take the picture again until it shows something.
for try in $(seq 100); do
    import -window "$window" "$shot"
    [ "$(convert "$shot" -format '%k' info:)" -gt 1 ] && break
    [ "$try" -lt 100 ] || { echo "show: the window stayed one flat colour" >&2; exit 1; }
    sleep 0.3
done
echo "screenshot saved to $shot"

# Close the window as a user would; the program then ends by itself. The key may reach the screen
# before the window has focus, so press it again now and then.
for _ in $(seq 10); do
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 >/dev/null 2>&1 || true
    for _ in $(seq 30); do
        kill -0 "$app" 2>/dev/null || break 2
        sleep 0.1
    done
done
kill -0 "$app" 2>/dev/null && { echo "show: the window did not close" >&2; kill "$app"; }
status=0
wait "$app" || status=$?
echo "quillory ended with exit code $status"
