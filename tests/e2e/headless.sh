#!/usr/bin/env bash
# headless.sh COMMAND ARGS...: runs the command on a virtual screen with a window manager and its own
# session bus. What GTK and WebKit need there is set here, and only here.
set -euo pipefail
if [ "${QUILLORY_HEADLESS_INSIDE:-}" != 1 ]; then
    # No accessibility bus: GTK's bridge stays off, and the web process, given an empty address, does not
    # try the one that the session would start and close under it.
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 WEBKIT_A11Y_BUS_ADDRESS= QUILLORY_HEADLESS_INSIDE=1
    # There is no sound server here: the web view's media players get a silent sink instead of
    # trying real ones, whose failure to connect can end a playback as "not supported".
    export GST_PLUGIN_FEATURE_RANK=fakeaudiosink:PRIMARY,pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE,alsasink:NONE
    exec dbus-run-session -- bash "$0" "$@"
fi
# Xvfb picks a free display itself: xvfb-run -a's pick races with the other tests' screens starting
# beside it, and the loser runs its clients against a neighbour's server that refuses them.
folder=$(mktemp -d)
screen= manager=
finish() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    [ -z "$screen" ] || kill "$screen" 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT
# The server takes every cookie in its file, whatever display the entry names.
cookie=$(mcookie)
touch "$folder/auth"
xauth -q -f "$folder/auth" add :0 . "$cookie"
mkfifo "$folder/display"
# No reset when the last client goes: a reset between one client leaving and the next arriving (the
# readiness probe below and the window manager) refuses the newcomer.
Xvfb -noreset -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -auth "$folder/auth" 3>"$folder/display" 2>"$folder/screen.log" &
screen=$!
# Xvfb writes the number once it takes connections; the read ends empty if it fails first.
read -r number <"$folder/display" || true
[ -n "$number" ] || { echo "headless: Xvfb did not start:" >&2; cat "$folder/screen.log" >&2; exit 1; }
xauth -q -f "$folder/auth" add ":$number" . "$cookie"
export DISPLAY=:$number XAUTHORITY=$folder/auth
openbox >"$folder/manager.log" 2>&1 &
manager=$!
# A window mapped before the window manager runs is not placed or framed by it.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$manager" 2>/dev/null || { echo "headless: the window manager did not start:" >&2; cat "$folder/manager.log" >&2; exit 1; }
    sleep 0.05
done
"$@"
