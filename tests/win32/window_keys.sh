# Sourced. Waiting for a program's window on the virtual screen, and pressing a key at it until the
# program ends. Each answers 0 or 1 and leaves the message to the caller.

# wait_for_window TITLE PID: 0 once a visible window titled TITLE shows, 1 if PID ends first or two
# minutes pass.
wait_for_window() {
    local i
    for ((i = 0; i < 1200; i++)); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# press_until_ended TITLE KEY PID: presses KEY at the window titled TITLE until PID ends; 1 if it is
# still running a minute later. A key can come before the window takes input on a busy machine, so it
# is pressed again.
press_until_ended() {
    local i
    for ((i = 0; i < 120; i++)); do
        kill -0 "$3" 2>/dev/null || return 0
        xdotool search --onlyvisible --name "^$1\$" windowfocus key "$2" >/dev/null 2>&1 || true
        sleep 0.5
    done
    ! kill -0 "$3" 2>/dev/null
}
