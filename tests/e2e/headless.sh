#!/usr/bin/env bash
# headless.sh COMMAND ARGS...: runs the command on a virtual screen with a window manager and its own
# session bus. What GTK and WebKit need there is set here, and only here.
set -euo pipefail
if [ "${QUILLORY_HEADLESS_INSIDE:-}" != 1 ]; then
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 QUILLORY_HEADLESS_INSIDE=1
    # There is no sound server here: the web view's media players get a silent sink instead of
    # trying real ones, whose failure to connect can end a playback as "not supported".
    export GST_PLUGIN_FEATURE_RANK=fakeaudiosink:PRIMARY,pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE,alsasink:NONE
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi
openbox >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
sleep 0.3
"$@"
