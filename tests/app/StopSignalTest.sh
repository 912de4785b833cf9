#!/usr/bin/env bash
# The real program with its port open: SIGTERM, SIGINT and SIGHUP end it as
# closing the window does (port closed, lock file gone). After SIGKILL the lock
# file stays; another user who opens the port is told that it is stale, which
# file it is and how to remove it (root removes a stale lock by itself).
set -euo pipefail
: "${QLN72T_SOURCE_DIR:?}" "${DRIVE_BUILD:?}" "${PROBE:?}"
# shellcheck source=../../scripts/lib/tool-driver.sh
source "$QLN72T_SOURCE_DIR/scripts/lib/tool-driver.sh"
trap drive_cleanup EXIT

fail() {
    drive_fail "$*" || true
    exit 1
}

drive_start_display || fail "no virtual screen"
drive_start_sim --card 12345678 || fail "no simulator"
lock=$("$PROBE" --lock-file "$DRIVE_DEVICE")

# The last round stops the tool inside a nested modal run: the About box, from
# the window's system menu (Alt+Space, then its entry's mnemonic A).
for round in TERM INT HUP TERM:about; do
    signal=${round%%:*}
    drive_start_tool || fail "no window"
    drive_open_port || fail "port not opened"
    [ -e "$lock" ] || fail "the open port has no lock file $lock"
    if [ "$round" = TERM:about ]; then
        drive_open_about || exit 1
        echo "About box open"
    fi
    kill -s "$signal" "$DRIVE_TOOL_PID"
    status=0
    drive_wait 10 eval '! kill -0 $DRIVE_TOOL_PID 2>/dev/null' || fail "SIG$signal did not end the tool"
    wait "$DRIVE_TOOL_PID" || status=$?
    DRIVE_TOOL_PID=""
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$expected" ] || fail "SIG$signal: exit status $status, expected $expected"
    [ ! -e "$lock" ] || fail "SIG$signal left the lock file $lock"
    echo "SIG$signal: port closed, lock file released, status $status"
done

drive_start_tool || fail "no window"
drive_open_port || fail "port not opened"
kill -s KILL "$DRIVE_TOOL_PID"
wait "$DRIVE_TOOL_PID" || true
DRIVE_TOOL_PID=""
[ -e "$lock" ] || fail "SIGKILL should leave the lock file behind"

if [ "$(id -u)" -eq 0 ]; then
    # The second program runs as nobody, who may use the device and the
    # port directory but not remove root's lock from the sticky lock folder.
    drive_copy_for_nobody "$PROBE" || exit 1
    chmod 0666 "$DRIVE_DEVICE"
    chmod 0755 "$QLN72T_PORT_DIR"
    status=0
    text=$(drive_as_nobody "$DRIVE_NOBODY_COPY" "$DRIVE_COM" 2>&1) || status=$?
    [ "$status" -ne 0 ] || fail "another user opened a port behind a stale lock: $text"
    [ "$status" -eq 1 ] || fail "the probe as another user ended with status $status: $text"
    for part in "$lock" "残留" "没有正在运行的程序" "rm $lock"; do
        [[ "$text" == *"$part"* ]] || fail "the refusal does not say \"$part\": $text"
    done
    echo "another user: $text"
fi
# The lock's owner (or root) is not stopped by a stale lock.
text=$("$PROBE" "$DRIVE_COM") || fail "a stale lock kept its owner out: $text"
[ ! -e "$lock" ] || fail "the lock file stayed after a clean open and close"
