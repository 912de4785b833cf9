#!/usr/bin/env bash
# The tests that use a screen or the loopback (CTest labels "screen" and
# "network"), run again and again on a machine made as hostile as a shared
# build machine gets: meanwhile X servers keep starting on every low display
# number (:0 to :9) from a mount namespace with a /tmp of its own, as other
# jobs' sandboxes do (they do not see our lock files but share the abstract
# socket names), and busy loops keep every processor occupied. Counts the
# failures; exits 1 when there was any. Needs root or user namespaces (for
# the other /tmp), and a built tree. Not part of CI: it takes minutes.
#
#   scripts/stress-tests.sh [--rounds N] [--build DIR] [--hogs N]
#       N rounds of all those tests (default 20), DIR the build folder (build),
#       hogs the busy loops (default: one per processor)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=20
build=build
hogs=$(nproc 2>/dev/null || echo 2)
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --hogs) hogs=$2; shift 2 ;;
    *) echo "usage: scripts/stress-tests.sh [--rounds N] [--build DIR] [--hogs N]" >&2; exit 2 ;;
    esac
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress: no built tree in $build (scripts/configure.sh, cmake --build $build)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "stress: Xvfb is missing (scripts/setup.sh --test)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-stress.XXXXXX")
flood_pid=""
hog_pids=()
finish() {
    local status=$?
    [ -z "$flood_pid" ] || kill -- "-$flood_pid" 2>/dev/null || true
    [ ${#hog_pids[@]} -eq 0 ] || kill "${hog_pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
    return "$status"
}
trap finish EXIT

# X servers on :0 .. :9, each replaced every two seconds, seeing a /tmp of
# their own (so no lock file of ours keeps them off a number).
flood() {
    mount -t tmpfs tmpfs /tmp
    local n pids
    while :; do
        pids=()
        for n in 0 1 2 3 4 5 6 7 8 9; do
            Xvfb ":$n" -nolisten tcp >/dev/null 2>&1 &
            pids+=($!)
        done
        sleep 2
        kill "${pids[@]}" 2>/dev/null || true
        wait 2>/dev/null || true
    done
}
if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --mount --propagation private)
else
    namespace=(unshare --user --map-root-user --mount --propagation private)
fi
setsid "${namespace[@]}" bash -c "$(declare -f flood); flood" </dev/null >"$work/flood.log" 2>&1 &
flood_pid=$!

for _ in $(seq 1 "$hogs"); do
    (while :; do :; done) &
    hog_pids+=($!)
done

# The other servers are up once their abstract sockets are, in this namespace.
others() {
    grep -c -E '@/tmp/\.X11-unix/X[0-9]$' /proc/net/unix || true
}
for _ in $(seq 1 100); do
    [ "$(others)" -ge 5 ] && break
    sleep 0.1
done
echo "stress: $rounds rounds of the screen and network tests; $(others) other X servers on :0-:9" \
    "now (from a /tmp of their own, restarted every 2 s), $hogs busy loops on $(nproc) processors"

failures=0
runs=0
started=$SECONDS
for round in $(seq 1 "$rounds"); do
    begun=$SECONDS
    status=0
    ctest --test-dir "$build" -L 'screen|network' -j 4 --output-on-failure \
        >"$work/round.log" 2>&1 || status=$?
    ran=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#' "$work/round.log" || true)
    failed=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#.*(\*\*\*|Failed|Timeout)' "$work/round.log" || true)
    skipped=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#.* Skipped' "$work/round.log" || true)
    [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
    runs=$((runs + ran))
    failures=$((failures + failed))
    echo "stress: round $round/$rounds: $ran tests, $failed failed, $skipped skipped," \
        "$((SECONDS - begun)) s, load $(cut -d' ' -f1 /proc/loadavg), $(others) other X servers"
    if [ "$failed" -gt 0 ]; then
        cp "$work/round.log" "${TMPDIR:-/tmp}/qln72t-stress-round$round.log"
        grep -E '^ *[0-9]+/[0-9]+ Test +#.*(\*\*\*|Failed|Timeout)' "$work/round.log" | sed 's/^/    /'
        echo "    its output: ${TMPDIR:-/tmp}/qln72t-stress-round$round.log"
    fi
done
echo "stress: $runs test runs in $((SECONDS - started)) s, $failures failed"
[ "$failures" -eq 0 ]
