#!/usr/bin/env bash
# start_installed.sh: on a virtual screen, starts /usr/bin/quillory with a fresh home folder, waits for
# its window, starts it again (which must hand over to the first and end with exit code 0, leaving one
# window), closes the window as a user would and expects exit code 0. The window's class must be the one
# the desktop entry names, so the desktop can match the window to its entry and icon.
set -euo pipefail
home=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

start() {
    HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config /usr/bin/quillory &
}
start
app=$!

window=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Quillory$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$app" 2>/dev/null || { echo "installed: quillory ended before showing a window" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "installed: no Quillory window appeared" >&2; exit 1; }
echo "installed: window $window is up"

wm_class=$(xprop -id "$window" WM_CLASS)
wanted=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/quillory.desktop)
grep -q "\"$wanted\"" <<<"$wm_class" || { echo "installed: window class is $wm_class, not $wanted" >&2; exit 1; }

start
again=$!
for _ in $(seq 600); do
    kill -0 "$again" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$again" 2>/dev/null; then
    kill "$again"
    echo "installed: the second start did not end" >&2
    exit 1
fi
again_status=0
wait "$again" || again_status=$?
[ "$again_status" -eq 0 ] || { echo "installed: the second start ended with exit code $again_status" >&2; exit 1; }
windows=$(xdotool search --onlyvisible --name '^Quillory$' 2>/dev/null | wc -l)
kill -0 "$app" 2>/dev/null && [ "$windows" -eq 1 ] ||
    { echo "installed: after the second start, $windows windows and the first copy $(kill -0 "$app" 2>/dev/null && echo running || echo gone)" >&2; exit 1; }
echo "installed: the second start handed over to the first and ended with exit code 0"

# The close key may reach the screen before the window has focus, so press it again now and then.
for _ in $(seq 5); do
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 >/dev/null 2>&1 || true
    for _ in $(seq 30); do
        kill -0 "$app" 2>/dev/null || break 2
        sleep 0.1
    done
done
status=0
if kill -0 "$app" 2>/dev/null; then
    echo "installed: the window did not close" >&2
    exit 1
fi
wait "$app" || status=$?
app=
echo "installed: quillory ended with exit code $status"
[ "$status" -eq 0 ]
