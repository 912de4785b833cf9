#!/usr/bin/env bash
# The real program on a virtual screen, read through the accessibility bus in a
# D-Bus session of its own, with the simulated sensor as the only port.
set -euo pipefail
: "${QLN72T_SOURCE_DIR:?}" "${DRIVE_BUILD:?}"
# shellcheck source=../../scripts/lib/tool-driver.sh
source "$QLN72T_SOURCE_DIR/scripts/lib/tool-driver.sh"
trap drive_cleanup EXIT

drive_start_display || exit 1
drive_start_sim --card 12345678 || exit 1
drive_only_sim_port

export DRIVE_TOOL DRIVE_DEVICE DRIVE_SIM_PID DRIVE_LOG="$DRIVE_DIR/tool.log"
# The screen reader's side runs on the system's Python, which has pyatspi.
if ! dbus-run-session -- /usr/bin/python3 "$QLN72T_SOURCE_DIR/tests/app/AccessibilityBusTest.py" \
    2>"$DRIVE_DIR/bus.err"; then
    grep -v '^dbus-daemon\|^SpiRegistry' "$DRIVE_DIR/bus.err" >&2 || true
    drive_fail "the accessibility listing differs" || true
    cat "$DRIVE_LOG" >&2
    exit 1
fi
