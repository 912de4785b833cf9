#!/usr/bin/env bash
# Sets up, builds and starts the setup tool.
#
# When no USB serial adapter (/dev/ttyUSB*, /dev/ttyACM*) is plugged in, a
# simulated sensor is started on a pseudo-terminal and mapped to a free COM name
# in a port directory made for this run only, so that every button can be tried
# at once; it is stopped again when the tool exits. Without a display the tool
# runs on a virtual screen (xvfb-run).
#
#   scripts/run.sh            build and run
#   QLN72T_SIM=0 scripts/run.sh   never start the simulated sensor
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
# The build the tests use, which treats warnings as errors. A compiler newer
# than the ones the tests are run with may warn where they do not: then the
# tool is built again with warnings as warnings, since a warning must not keep
# a user from starting it (scripts/test.sh still fails on it).
build_log=$(mktemp "${TMPDIR:-/tmp}/qln72t-run-build.XXXXXX.log")
scripts/configure.sh >/dev/null
status=0
cmake --build build -j "$jobs" --target qln72t-setup qln72t-sim 2>&1 | tee "$build_log" ||
    status=$?
warned=0
grep -q -e '\[-Werror' -e 'warnings being treated as errors' "$build_log" && warned=1
rm -f "$build_log"
if [ "$status" -ne 0 ]; then
    [ "$warned" = 1 ] || exit "$status"
    echo "run: this compiler warns where the tests' build treats warnings as errors (above);" \
        "building the tool again with warnings left as warnings."
    scripts/configure.sh -DQLN_WERROR=OFF >/dev/null
    cmake --build build -j "$jobs" --target qln72t-setup qln72t-sim
fi

tool=build/app/qln72t-setup
sim=build/sim/qln72t-sim

launch() {
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        "$@"
    else
        echo "run: no display found; starting the tool on a virtual screen (xvfb-run)."
        xvfb-run -a "$@"
    fi
}

if compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null ||
    [ "${QLN72T_SIM:-1}" = 0 ]; then
    echo "run: using the serial ports of this machine; no simulated sensor is started."
    launch "$tool"
    exit
fi

port_dir=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-ports.XXXXXX")
# A COM name whose own device does not exist, so that no real port is hidden;
# the simulator knows the COM table.
if ! com=$("$sim" --free-com --port-dir "$port_dir" 2>/dev/null); then
    rm -rf "$port_dir"
    echo "run: every COM name has a device; starting without the simulated sensor."
    launch "$tool"
    exit
fi

sim_out="$port_dir/.sim-output"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$port_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Address 1 and a card in front of the sensor, so that "读卡" answers.
"$sim" --port-dir "$port_dir" --com "$com" --address 1 --card 12345678 >"$sim_out" 2>&1 &
sim_pid=$!

for _ in $(seq 1 100); do
    [ -L "$port_dir/COM$com" ] && [ -s "$sim_out" ] && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "run: the simulated sensor did not start:" >&2
        cat "$sim_out" >&2
        exit 1
    fi
    sleep 0.05
done
if [ ! -L "$port_dir/COM$com" ]; then
    echo "run: the simulated sensor did not link COM$com in time." >&2
    exit 1
fi
echo "run: simulated sensor on $(head -n 1 "$sim_out") as COM$com (address 1, card 12 34 56 78)."

status=0
QLN72T_PORT_DIR="$port_dir" launch "$tool" || status=$?
exit "$status"
