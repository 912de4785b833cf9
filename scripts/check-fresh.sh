#!/usr/bin/env bash
# The README's quick start on a machine with nothing on it: makes a minimal
# Debian 12 (or 13, --suite trixie) with debootstrap (as a container image has
# it: no locale, root's home of mode 0700), clones this project into a home
# there and runs the README's two commands exactly as written, with nothing
# set: first scripts/run.sh, whose window comes up on a virtual screen and is
# closed with Escape once it is shown, then scripts/test.sh, which must end
# with "All tests passed." and skip no test for want of a namespace of its own.
# As root by default; with --user as a user made with useradd -m who may use
# sudo without a password, with Debian's user PATH (no sbin). Says how long
# each step took; each command's whole output is kept in a log whose path is
# printed.
#
# Needs root and the Debian mirror, and takes a while (everything is
# downloaded and built from nothing), so CI does not run it. It checks the
# committed state (HEAD), not uncommitted changes.
#
#   scripts/check-fresh.sh [--suite bookworm|trixie] [--user]
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/check-fresh.sh [--suite bookworm|trixie] [--user]"
suite=bookworm
user=""
while [ $# -gt 0 ]; do
    case $1 in
    --suite)
        [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
        suite=$2
        shift 2
        ;;
    --user)
        user=tester
        shift
        ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
done
source=$PWD
head=$(git rev-parse HEAD)

# shellcheck source=lib/chroot.sh
source scripts/lib/chroot.sh
release=$(chroot_release "$suite") || { echo "check-fresh: unknown suite $suite (bookworm or trixie)" >&2; exit 2; }
run_pid=""
finish() {
    local status=$?
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        kill "$run_pid" 2>/dev/null || true
        wait "$run_pid" 2>/dev/null || true
    fi
    chroot_cleanup
    return "$status"
}
trap finish EXIT

logs=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-fresh.XXXXXX")
say() { echo "check-fresh: $*"; }
# Seconds since $1 (from $SECONDS), for the timings.
took() { echo "$((SECONDS - $1)) s"; }
# The command's own output without the build's progress lines.
shown() { grep -v -E '^\[ *[0-9]+%\] (Building|Linking|Built target|Automatic|Generating)' || true; }

started=$SECONDS
chroot_make check-fresh "$suite"
chroot_mount_devices
say "minimal $release in $CHROOT_ROOT after $(took "$started")"
# This machine's X displays are reachable from inside as well (by their
# abstract socket names), while xvfb-run -a looks only for lock files in /tmp:
# mark them taken there. A machine of its own would have none.
for n in $(sed -n 's|.*@/tmp/\.X11-unix/X\([0-9]*\)$|\1|p' /proc/net/unix | sort -u); do
    : >"$CHROOT_ROOT/tmp/.X$n-lock"
done

if [ -n "$user" ]; then
    chroot_add_user "$user"
    home=/home/$user
    as=(chroot_run_as "$user")
    who="user $user (useradd -m, sudo without a password, PATH=$CHROOT_USER_PATH)"
else
    home=/root
    as=(chroot_run)
    who="root"
fi
clone=$home/qln72t
git clone --quiet --no-hardlinks "$source" "$CHROOT_ROOT$clone"
git -C "$CHROOT_ROOT$clone" checkout --quiet --detach "$head"
[ -z "$user" ] || chroot_run chown -R "$user:$user" "$clone"
[ -z "$(git status --porcelain)" ] || say "uncommitted changes here are not part of the check"
say "cloned $(git rev-parse --short "$head") into $clone" \
    "($(stat -c %a "$CHROOT_ROOT$home") $home; locale variables: none;" \
    "$(chroot_run locale 2>/dev/null | sed -n 's/^LC_CTYPE=//p' | tr -d '"')" "LC_CTYPE), as $who"

# scripts/run.sh: no display here, so it starts the tool on a virtual screen;
# the window is found by the tool's process on that screen.
say "scripts/run.sh"
started=$SECONDS
"${as[@]}" /bin/bash -c "cd $clone && scripts/run.sh" >"$logs/run.log" 2>&1 &
run_pid=$!
tool="$CHROOT_ROOT$clone/build/app/qln72t-setup"
tool_pid=""
window=""
screen=()
while kill -0 "$run_pid" 2>/dev/null && [ -z "$window" ]; do
    sleep 1
    if [ -z "$tool_pid" ]; then
        for pid in /proc/[0-9]*; do
            [ "$(readlink "$pid/exe" 2>/dev/null)" = "$tool" ] || continue
            tool_pid=${pid#/proc/}
            mapfile -t screen < <(tr '\0' '\n' <"$pid/environ" | grep -E '^(DISPLAY|XAUTHORITY)=')
        done
        continue
    fi
    focus=$(chroot_run "${screen[@]}" xdotool getwindowfocus 2>/dev/null || true)
    if chroot_run "${screen[@]}" xdotool search --onlyvisible --pid "$tool_pid" 2>/dev/null |
        grep -qx -- "$focus"; then
        window=$focus
    fi
done
if [ -z "$window" ]; then
    shown <"$logs/run.log"
    say "scripts/run.sh ended before its window came up; its output is above and in $logs/run.log" >&2
    exit 1
fi
say "the window is up after $(took "$started") (${screen[*]}); closing it with Escape"
# The tool ends on the key, and xvfb-run stops the screen at once: xdotool
# may find its connection gone before it has finished. run.sh's status tells.
chroot_run "${screen[@]}" xdotool key Escape 2>/dev/null || true
status=0
wait "$run_pid" || status=$?
run_pid=""
shown <"$logs/run.log" | sed 's/^/    /'
[ "$status" -eq 0 ] || { say "scripts/run.sh ended with status $status" >&2; exit 1; }
say "scripts/run.sh: window shown and closed, status 0, $(took "$started") in all"

say "scripts/test.sh"
started=$SECONDS
status=0
"${as[@]}" /bin/bash -c "cd $clone && scripts/test.sh" >"$logs/test.log" 2>&1 || status=$?
shown <"$logs/test.log" | sed 's/^/    /'
[ "$status" -eq 0 ] && [ "$(tail -n 1 "$logs/test.log")" = "All tests passed." ] || {
    say "scripts/test.sh ended with status $status after $(took "$started")" >&2
    exit 1
}
say "scripts/test.sh: All tests passed. after $(took "$started")"
if grep -q '^qln_isolated: skipped' "$logs/test.log"; then
    grep '^qln_isolated: skipped' "$logs/test.log" | sed 's/^/    /'
    say "tests were skipped for want of a namespace of their own" >&2
    exit 1
fi
say "tests skipped: $(grep -c -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*Skipped' "$logs/test.log" || true)"
warnings=$(grep -i -c -E 'warn' "$logs/run.log" "$logs/test.log" || true)
say "lines that speak of a warning: $(echo "$warnings" | tr '\n' ' ')"
say "the whole output of each command: $logs/run.log, $logs/test.log"
