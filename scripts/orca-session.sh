#!/usr/bin/env bash
# Runs Orca, the screen reader, over a scripted session with the real program
# on a virtual screen (open, read the address twice, read a card, a streamed
# card, close, a port that vanishes, a refused open) and checks what Orca said
# against the table in tests/app/SpokenSession.py; prints what it said at each
# step. Speech goes to Orca's debug log: no sound device is needed.
#   scripts/orca-session.sh [build folder]
# Needs orca (apt-get install orca), Xvfb, xdotool and python3-pyatspi.
set -euo pipefail
QLN72T_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
# The driver takes the build folder from DRIVE_BUILD.
export DRIVE_BUILD
DRIVE_BUILD=$(realpath "${1:-$QLN72T_SOURCE_DIR/build}")
command -v orca >/dev/null || { echo "orca is missing: apt-get install orca" >&2; exit 1; }
cd "$QLN72T_SOURCE_DIR"
# shellcheck source=lib/tool-driver.sh
source scripts/lib/tool-driver.sh
trap drive_cleanup EXIT

drive_start_display || exit 1
drive_start_sim --card 12345678 || exit 1
drive_only_sim_port
export DRIVE_TOOL DRIVE_SIM_PID DRIVE_DIR
# Orca keeps its settings in the run's folder, not the user's.
export XDG_CONFIG_HOME="$DRIVE_DIR/config" XDG_DATA_HOME="$DRIVE_DIR/data"
status=0
dbus-run-session -- /usr/bin/python3 "$QLN72T_SOURCE_DIR/tests/app/OrcaSession.py" \
    2> >(grep -v '^dbus-daemon\|^SpiRegistry' >&2) || status=$?
if [ "$status" -ne 0 ]; then
    drive_fail "what Orca said differs from the table" || true
    grep -h "SPEECH OUTPUT" "$DRIVE_DIR/orca.debug" 2>/dev/null | tail -n 40 >&2 || true
fi
exit "$status"
