# Drives the real setup tool on a virtual screen against the simulated sensor,
# as an operator would with the keyboard. Sourced by scripts/soak.sh and by the
# tests that run the real program; needs Xvfb, xdotool and xprop
# (scripts/setup.sh).
#
# Set DRIVE_BUILD to the build folder before sourcing (default: build).
# drive_cleanup stops whatever was started and removes the driver's folder;
# call it from an EXIT trap. After a failure it prints the logs and where the
# screen dump is; DRIVE_KEEP=1 keeps the folder (logs, port directory).
#
# Windows are found by the tool's process and their _NET_WM_NAME, which Qt
# writes as UTF-8 whatever the locale, never by a guess of WM_NAME's encoding.

DRIVE_BUILD=${DRIVE_BUILD:-build}
DRIVE_TOOL=${DRIVE_TOOL:-$DRIVE_BUILD/app/qln72t-setup}
DRIVE_SIM=${DRIVE_SIM:-$DRIVE_BUILD/sim/qln72t-sim}
# The screen at the moment of a failure, outside the driver's folder so that
# it outlasts it.
DRIVE_DUMP=${DRIVE_DUMP:-$DRIVE_BUILD/drive-$(basename "$0" .sh).xwd}
DRIVE_DIR=""
DRIVE_XVFB_PID=""
DRIVE_SIM_PID=""
DRIVE_TOOL_PID=""
DRIVE_BUS_PID=""
DRIVE_FAILED=""
DRIVE_COM=3
# The user without rights whom tests become (no groups, no home).
DRIVE_NOBODY=65534

# The screen and the logs of this run, once, at the first failure.
drive_report() {
    [ -z "$DRIVE_FAILED" ] || return 0
    DRIVE_FAILED=1
    [ -n "$DRIVE_DIR" ] || return 0
    if [ -n "$DRIVE_XVFB_PID" ] && command -v xwd >/dev/null &&
        xwd -root -silent >"$DRIVE_DUMP" 2>/dev/null; then
        echo "drive: the screen at that moment is in $(realpath "$DRIVE_DUMP")" >&2
    fi
    local log
    for log in tool.log sim.err xvfb.log bus.log; do
        if [ -s "$DRIVE_DIR/$log" ]; then
            echo "drive: --- $log ---" >&2
            cat "$DRIVE_DIR/$log" >&2
            echo "drive: --- end of $log ---" >&2
        fi
    done
}

drive_fail() {
    echo "drive: $*" >&2
    drive_report
    return 1
}

# Microseconds since the epoch, from the shell's own clock.
drive_now_us() {
    local now=${EPOCHREALTIME/[.,]/}
    echo "${now:-$(date +%s%6N)}"
}

# Waits up to $1 seconds of the wall clock for the command after it to
# succeed, trying it again every 50 ms; however slow each try is on a busy
# machine, the wait ends in time.
drive_wait() {
    local deadline=$(($(drive_now_us) + $1 * 1000000))
    shift
    while ! "$@"; do
        [ "$(drive_now_us)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

drive_cleanup() {
    local status=$? pid
    # A script ended by a failing command, not by drive_fail, still reports.
    [ "$status" -eq 0 ] || drive_report
    for pid in "$DRIVE_TOOL_PID" "$DRIVE_SIM_PID" "$DRIVE_BUS_PID" "$DRIVE_XVFB_PID"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    DRIVE_TOOL_PID="" DRIVE_SIM_PID="" DRIVE_BUS_PID="" DRIVE_XVFB_PID=""
    if [ -n "$DRIVE_DIR" ]; then
        if [ "${DRIVE_KEEP:-}" = 1 ]; then
            echo "drive: kept $DRIVE_DIR (DRIVE_KEEP=1)" >&2
        else
            rm -rf "$DRIVE_DIR"
            [ -z "$DRIVE_FAILED" ] ||
                echo "drive: removed $DRIVE_DIR; DRIVE_KEEP=1 keeps it" >&2
        fi
        DRIVE_DIR=""
    fi
    return "$status"
}

# A private folder (port directory and logs) and a virtual screen of our own.
drive_start_display() {
    local program
    for program in Xvfb xdotool xprop xwd; do
        command -v "$program" >/dev/null ||
            drive_fail "$program is missing: scripts/setup.sh installs it" || return 1
    done
    DRIVE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-drive.XXXXXX")
    mkdir -p "$DRIVE_DIR/ports"
    export QLN72T_PORT_DIR="$DRIVE_DIR/ports"
    # A runtime folder and a D-Bus session of the run's own: the
    # accessibility bus puts its socket in the runtime folder under the
    # display's number, which another run may have too.
    mkdir -m 0700 "$DRIVE_DIR/runtime"
    export XDG_RUNTIME_DIR="$DRIVE_DIR/runtime"
    unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
    drive_start_bus || return 1
    # The server listens on the abstract socket alone, which a test run
    # under qln_isolated has to itself: a socket file in the shared
    # /tmp/.X11-unix could be replaced by another run's server. The number
    # is still one no server on this machine's /tmp has locked, since the
    # server's compiled keymap is kept in /tmp under it. Outside such a
    # namespace a number free in this folder's view may still be another
    # sandbox's on the shared abstract socket, where clients would land:
    # the screen's height, odd for each try, tells our server from another.
    # A server that lost that way keeps its number until the search is
    # over, so that the next one takes another.
    local attempt height number=$((100 + RANDOM % 800)) lost=()
    for attempt in $(seq 1 20); do
        while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
        height=$((700 + RANDOM % 60))
        # -noreset: the server would reset when its last client leaves (the
        # check below), and a program connecting meanwhile is turned away.
        Xvfb ":$number" -screen 0 "1024x${height}x24" -nolisten tcp -nolisten unix -noreset \
            >"$DRIVE_DIR/xvfb.log" 2>&1 &
        DRIVE_XVFB_PID=$!
        export DISPLAY=":$number"
        number=$((number + 1))
        # Up once it answers; a server that ends found its number taken.
        drive_wait 30 eval '! kill -0 $DRIVE_XVFB_PID 2>/dev/null ||
            xdotool getdisplaygeometry >/dev/null 2>&1' || drive_fail "Xvfb did not start" || return 1
        if ! kill -0 "$DRIVE_XVFB_PID" 2>/dev/null; then
            wait "$DRIVE_XVFB_PID" 2>/dev/null || true
            DRIVE_XVFB_PID=""
            continue
        fi
        if [ "$(xdotool getdisplaygeometry 2>/dev/null)" = "1024 $height" ]; then
            drive_stop_servers "${lost[@]}"
            return 0
        fi
        lost+=("$DRIVE_XVFB_PID")
        DRIVE_XVFB_PID=""
    done
    drive_stop_servers "${lost[@]}"
    drive_fail "no display of our own in 20 tries: each number was taken or is another program's screen"
}

# A session bus of our own, its address in DBUS_SESSION_BUS_ADDRESS; what
# the daemon says goes to bus.log.
drive_start_bus() {
    command -v dbus-daemon >/dev/null || drive_fail "dbus-daemon is missing: scripts/setup.sh --test installs it" || return 1
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$DRIVE_DIR/bus.address" \
        >/dev/null 2>"$DRIVE_DIR/bus.log" &
    DRIVE_BUS_PID=$!
    drive_wait 30 test -s "$DRIVE_DIR/bus.address" || drive_fail "the session bus did not start" || return 1
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$DRIVE_DIR/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}

drive_stop_servers() {
    local pid
    for pid in "$@"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# The simulated sensor as COM3 (arguments go to qln72t-sim); sets DRIVE_DEVICE.
drive_start_sim() {
    "$DRIVE_SIM" --port-dir "$QLN72T_PORT_DIR" --com "$DRIVE_COM" "$@" \
        >"$DRIVE_DIR/sim.out" 2>"$DRIVE_DIR/sim.err" &
    DRIVE_SIM_PID=$!
    drive_wait 10 test -s "$DRIVE_DIR/sim.out" || drive_fail "the simulator did not start" || return 1
    DRIVE_DEVICE=$(head -n 1 "$DRIVE_DIR/sim.out")
}

# Makes the simulator's port the only one: every other COM name points nowhere,
# so that no port of the machine's own is listed or opened.
drive_only_sim_port() {
    local n
    for n in $(seq 1 16); do
        [ "$n" -eq "$DRIVE_COM" ] || ln -s /nonexistent "$QLN72T_PORT_DIR/COM$n"
    done
}

# The device COM3 points at now (it changes when the simulator is replugged).
drive_device() {
    readlink "$QLN72T_PORT_DIR/COM$DRIVE_COM"
}

# The visible windows of the tool's process (a pop-up menu counts).
drive_windows() {
    xdotool search --onlyvisible --pid "$DRIVE_TOOL_PID" 2>/dev/null
}
drive_window_count() {
    drive_windows | wc -l
}

# A window's title as its UTF-8 bytes, read from _NET_WM_NAME as hexadecimal
# so that neither xprop's nor this shell's locale changes it.
drive_title() {
    local hex
    hex=$(xprop -id "$1" -notype -f _NET_WM_NAME 8x ' $0+' _NET_WM_NAME 2>/dev/null |
        sed -n 's/^_NET_WM_NAME //p')
    [ -n "$hex" ] || return 1
    printf '%b' "$(echo "$hex" | sed -e 's/0x/\\x/g' -e 's/, //g')"
}

# A window's WM_NAME as text, decoded by Xlib whatever its encoding
# (STRING, COMPOUND_TEXT or UTF8_STRING).
drive_wm_name() {
    LC_ALL=C.UTF-8 xprop -id "$1" -notype WM_NAME 2>/dev/null |
        sed -n 's/^WM_NAME = "\(.*\)"$/\1/p'
}

# The first visible window of the tool whose title matches the glob $1.
drive_window_titled() {
    local window title
    for window in $(drive_windows); do
        title=$(drive_title "$window") || continue
        # shellcheck disable=SC2053 # $1 is a pattern
        if [[ "$title" == $1 ]]; then
            echo "$window"
            return 0
        fi
    done
    return 1
}

drive_main_window() {
    drive_window_titled 'QLN-72T*'
}
drive_main_focused() {
    local main
    main=$(drive_main_window) && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ]
}

# A message box of the main window: its caption is the program's name.
drive_box() {
    drive_window_titled "$(basename "$DRIVE_TOOL")"
}
drive_box_shown() {
    drive_box >/dev/null
}
drive_box_focused() {
    local box
    box=$(drive_box) && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]
}

drive_about() {
    drive_window_titled '关于 Tavolen'
}

# Opens the About box from the window's system menu: its key ($1; Alt+Space
# by default, Shift+F10 or Menu under a window manager that keeps Alt+Space),
# then the entry's mnemonic A.
drive_open_about() {
    local key=${1:-alt+space} windows attempt
    windows=$(drive_window_count)
    xdotool key "$key"
    drive_wait 10 eval '[ "$(drive_window_count)" -gt '"$windows"' ]' ||
        drive_fail "$key did not open the system menu" || return 1
    # The menu may be mapped before it has taken the keyboard, so a busy
    # machine can deliver the first key to the window beneath; press again.
    for attempt in 1 2 3; do
        xdotool key a
        drive_wait 4 eval 'drive_about >/dev/null' && return 0
    done
    drive_fail "the About box did not open"
}

# Runs a command as the user without rights (root only).
drive_as_nobody() {
    setpriv --reuid="$DRIVE_NOBODY" --regid="$DRIVE_NOBODY" --clear-groups \
        env HOME=/nonexistent "$@"
}

# Copies a built program where the user without rights may run it, into the
# driver's folder (opened to every user for it): the build tree may lie where
# that user cannot enter, such as under a home of mode 0700. Sets
# DRIVE_NOBODY_COPY; when even the copy is out of reach, fails saying which
# folder shuts the user out and what to change.
drive_copy_for_nobody() {
    local folder="$DRIVE_DIR/for-nobody"
    DRIVE_NOBODY_COPY="$folder/$(basename "$1")"
    mkdir -p "$folder" && cp "$1" "$DRIVE_NOBODY_COPY" &&
        chmod 0755 "$DRIVE_DIR" "$folder" "$DRIVE_NOBODY_COPY" ||
        drive_fail "cannot copy $1 to $folder" || return 1
    drive_as_nobody test -x "$DRIVE_NOBODY_COPY" && return 0
    local closed="" part
    IFS=/ read -r -a parts <<<"${folder#/}"
    for part in "${parts[@]}"; do
        closed="$closed/$part"
        drive_as_nobody test -x "$closed" || break
    done
    if ! drive_as_nobody test -x "$closed"; then
        drive_fail "uid $DRIVE_NOBODY cannot run $DRIVE_NOBODY_COPY: it may not enter" \
            "$closed ($(stat -c '%A %U:%G' "$closed")); set TMPDIR to a folder every user" \
            "may enter, such as /tmp, or open $closed to others (chmod o+x)"
    else
        drive_fail "uid $DRIVE_NOBODY cannot run $DRIVE_NOBODY_COPY: the file system of" \
            "$folder does not let programs run (mounted noexec?); set TMPDIR to a folder" \
            "on another one"
    fi
}

# Starts the tool and puts the keyboard focus on "打开串口": the port list
# comes first in the window's tab order and the open button right after it.
# Arguments are a command that runs the tool, such as "env LC_ALL=C".
drive_start_tool() {
    "$@" "$DRIVE_TOOL" >"$DRIVE_DIR/tool.log" 2>&1 &
    DRIVE_TOOL_PID=$!
    drive_wait 40 drive_main_focused || drive_fail "the main window did not show" || return 1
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
