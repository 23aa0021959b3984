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
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi
openbox >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
# A window mapped before the window manager runs is not placed or framed by it.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$manager" 2>/dev/null || { echo "headless: the window manager did not start" >&2; exit 1; }
    sleep 0.05
done
"$@"
