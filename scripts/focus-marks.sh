#!/usr/bin/env bash
# Measures the focus mark of every Tab stop of the real program on a virtual
# screen (pixels changed by at least 3:1 against a 2 px outline of each
# control) and leaves a screenshot of the first stop in the build folder.
#   scripts/focus-marks.sh [build folder]
set -euo pipefail
QLN72T_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
# The driver takes the build folder from DRIVE_BUILD.
export DRIVE_BUILD
DRIVE_BUILD=$(realpath "${1:-$QLN72T_SOURCE_DIR/build}")
cd "$QLN72T_SOURCE_DIR"
# shellcheck source=lib/tool-driver.sh
source scripts/lib/tool-driver.sh
trap drive_cleanup EXIT

drive_start_display || exit 1
drive_start_sim --card 12345678 || exit 1
export DRIVE_TOOL DRIVE_DIR FOCUS_MARKS_PNG_DIR="$DRIVE_BUILD"
dbus-run-session -- /usr/bin/python3 "$QLN72T_SOURCE_DIR/tests/app/FocusMarks.py" \
    2> >(grep -v '^dbus-daemon\|^SpiRegistry' >&2)
