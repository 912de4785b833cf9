# Drives the real setup tool on a virtual screen against the simulated sensor,
# as an operator would with the keyboard. Sourced by scripts/soak.sh and by the
# tests that run the real program; needs Xvfb and xdotool (scripts/setup.sh).
#
# Set DRIVE_BUILD to the build folder before sourcing (default: build).
# drive_cleanup stops whatever was started; call it from an EXIT trap.

DRIVE_BUILD=${DRIVE_BUILD:-build}
DRIVE_TOOL=${DRIVE_TOOL:-$DRIVE_BUILD/app/qln72t-setup}
DRIVE_SIM=${DRIVE_SIM:-$DRIVE_BUILD/sim/qln72t-sim}
DRIVE_DIR=""
DRIVE_XVFB_PID=""
DRIVE_SIM_PID=""
DRIVE_TOOL_PID=""
DRIVE_COM=3

drive_fail() {
    echo "drive: $*" >&2
    DRIVE_KEEP=1
    if [ -n "$DRIVE_DIR" ] && [ -n "${DISPLAY:-}" ] && command -v xwd >/dev/null; then
        xwd -root -silent >"$DRIVE_DIR/screen.xwd" 2>/dev/null &&
            echo "drive: the screen at that moment is in $DRIVE_DIR/screen.xwd" >&2
    fi
    return 1
}

# Waits up to $1 seconds for the command after it to succeed.
drive_wait() {
    local seconds=$1
    shift
    local tries=$((seconds * 20))
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

drive_cleanup() {
    local pid
    for pid in "$DRIVE_TOOL_PID" "$DRIVE_SIM_PID" "$DRIVE_XVFB_PID"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    DRIVE_TOOL_PID="" DRIVE_SIM_PID="" DRIVE_XVFB_PID=""
    if [ -n "$DRIVE_DIR" ] && [ -z "${DRIVE_KEEP:-}" ]; then
        rm -rf "$DRIVE_DIR"
    fi
}

# A private folder (port directory and logs) and a virtual screen of our own.
drive_start_display() {
    DRIVE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-drive.XXXXXX")
    mkdir -p "$DRIVE_DIR/ports"
    export QLN72T_PORT_DIR="$DRIVE_DIR/ports"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$DRIVE_DIR/display" \
        >"$DRIVE_DIR/xvfb.log" 2>&1 &
    DRIVE_XVFB_PID=$!
    drive_wait 10 test -s "$DRIVE_DIR/display" || drive_fail "Xvfb did not start" || return 1
    export DISPLAY=":$(head -n 1 "$DRIVE_DIR/display")"
    unset WAYLAND_DISPLAY
}

# The simulated sensor as COM3 (arguments go to qln72t-sim); sets DRIVE_DEVICE.
drive_start_sim() {
    "$DRIVE_SIM" --port-dir "$QLN72T_PORT_DIR" --com "$DRIVE_COM" "$@" \
        >"$DRIVE_DIR/sim.out" 2>"$DRIVE_DIR/sim.err" &
    DRIVE_SIM_PID=$!
    drive_wait 10 test -s "$DRIVE_DIR/sim.out" || drive_fail "the simulator did not start" || return 1
    DRIVE_DEVICE=$(head -n 1 "$DRIVE_DIR/sim.out")
}

# The device COM3 points at now (it changes when the simulator is replugged).
drive_device() {
    readlink "$QLN72T_PORT_DIR/COM$DRIVE_COM"
}

drive_main_window() {
    xdotool search --onlyvisible --name 'QLN-72T' >/dev/null 2>&1
}
drive_main_focused() {
    local main
    main=$(xdotool search --onlyvisible --name 'QLN-72T' 2>/dev/null | head -n 1)
    [ -n "$main" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ]
}
# How many windows of the tool are on the screen (a pop-up menu counts).
drive_window_count() {
    xdotool search --onlyvisible --pid "$DRIVE_TOOL_PID" 2>/dev/null | wc -l
}

# A message box of the main window: its caption is the program's name.
drive_box() {
    xdotool search --onlyvisible --name "^$(basename "$DRIVE_TOOL")\$" 2>/dev/null | head -n 1
}
drive_box_shown() {
    [ -n "$(drive_box)" ]
}
drive_box_focused() {
    local box
    box=$(drive_box)
    [ -n "$box" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]
}

# Starts the tool and puts the keyboard focus on "打开串口": the port list
# comes first in the window's tab order and the open button right after it.
drive_start_tool() {
    "$DRIVE_TOOL" >"$DRIVE_DIR/tool.log" 2>&1 &
    DRIVE_TOOL_PID=$!
    drive_wait 20 drive_main_focused || drive_fail "the main window did not show" || return 1
    xdotool key Tab
}

# True while the tool has this device open.
drive_tool_has() {
    local device=$1
    ls -l "/proc/$DRIVE_TOOL_PID/fd" 2>/dev/null | grep -q -- "-> $device\$"
}

# Presses the focused "打开串口"/"关闭串口" button.
drive_press_open_button() {
    xdotool key space
}

drive_open_port() {
    local device
    device=$(drive_device)
    drive_press_open_button
    drive_wait 10 drive_tool_has "$device" || drive_fail "the tool did not open $device" || return 1
}

# Answers the box with Enter once it has the keyboard focus, so that the key
# cannot reach the main window instead.
drive_dismiss_box() {
    drive_wait 10 drive_box_focused || drive_fail "no message box came" || return 1
    xdotool key Return
    drive_wait 10 eval '! drive_box_shown' || drive_fail "the message box stayed" || return 1
}

# Figures of the tool's process: RSS in kB, open descriptors, CPU seconds.
drive_rss_kb() {
    awk '/^VmRSS:/ {print $2}' "/proc/$DRIVE_TOOL_PID/status"
}
drive_fds() {
    ls "/proc/$DRIVE_TOOL_PID/fd" | wc -l
}
drive_cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$DRIVE_TOOL_PID/stat"
}

# The simulator's stats line: sent=N dropped=N unread-at-pull=N replugs=N.
drive_sim_stats() {
    local lines
    lines=$(grep -c '^stats ' "$DRIVE_DIR/sim.out" || true)
    kill -USR2 "$DRIVE_SIM_PID"
    drive_wait 5 eval '[ "$(grep -c "^stats " "$DRIVE_DIR/sim.out")" -gt '"$lines"' ]' || return 1
    grep '^stats ' "$DRIVE_DIR/sim.out" | tail -n 1 | cut -d' ' -f2-
}
