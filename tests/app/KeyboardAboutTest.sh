#!/usr/bin/env bash
# The About box by keyboard alone under a window manager (openbox), which keeps
# Alt+Space for its own window menu: Shift+F10 and the Menu key open the
# window's menu at the focused control, and its entry's mnemonic A opens the
# About box. (That an edit box opens its own menu instead is a window test.)
set -euo pipefail
: "${QLN72T_SOURCE_DIR:?}" "${DRIVE_BUILD:?}"
# shellcheck source=../../scripts/lib/tool-driver.sh
source "$QLN72T_SOURCE_DIR/scripts/lib/tool-driver.sh"
WM_PID=""
cleanup() {
    [ -z "$WM_PID" ] || kill "$WM_PID" 2>/dev/null || true
    drive_cleanup
}
trap cleanup EXIT

fail() {
    drive_fail "$*" || true
    [ -n "$DRIVE_DIR" ] && cat "$DRIVE_DIR"/tool.log >&2
    exit 1
}

about_focused() {
    local about
    about=$(drive_about) && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$about" ]
}

drive_start_display || fail "no virtual screen"
HOME="$DRIVE_DIR" openbox --sm-disable >"$DRIVE_DIR/openbox.log" 2>&1 &
WM_PID=$!
drive_wait 30 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' ||
    fail "openbox did not start"

"$DRIVE_TOOL" >"$DRIVE_DIR/tool.log" 2>&1 &
DRIVE_TOOL_PID=$!
drive_wait 40 eval 'drive_main_window >/dev/null' || fail "the main window did not show"
main=$(drive_main_window)
# The manager has taken the window once it has set its WM_STATE; by then it
# has given the window the focus or held it back (openbox may, for a window
# slow to map on a busy machine). The operator would click it: ask the
# manager to activate it, and wait until it has.
drive_wait 40 eval 'xprop -id "$main" WM_STATE 2>/dev/null | grep -q Normal' ||
    fail "openbox did not take the main window"
drive_main_focused || timeout 30 xdotool windowactivate --sync "$main" 2>/dev/null || true
drive_wait 40 drive_main_focused || fail "the main window did not get the keyboard"

# Opens the About box with the key on the focused control; Escape closes it.
about_by() {
    drive_open_about "$1" || fail "$1, A: no About box"
    drive_wait 30 about_focused || fail "the About box does not have the keyboard"
    xdotool key Escape
    drive_wait 30 eval '! drive_about >/dev/null' || fail "Escape did not close the About box"
    drive_wait 30 drive_main_focused || fail "the main window did not get the keyboard back"
    echo "$1: About box opened and closed"
}

# The port list has the focus at start; then the open button.
about_by shift+F10
about_by Menu
xdotool key Tab
about_by shift+F10
