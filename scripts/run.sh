#!/usr/bin/env bash
# Sets up, builds and starts the tool. When no USB serial adapter is plugged in,
# a simulated sensor is started on a pseudo-terminal and mapped to a free COM
# name for this run only, and stopped again when the tool exits.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target qln72t-setup qln72t-sim

tool=build/app/qln72t-setup
sim=build/sim/qln72t-sim

# Without a screen the tool runs on a virtual one (Xvfb).
launch() {
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        "$@"
    else
        echo "run: no display found; starting the tool on a virtual screen (xvfb-run)."
        xvfb-run -a "$@"
    fi
}

if compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null; then
    echo "run: a USB serial adapter is plugged in; no simulated sensor is started."
    launch "$tool"
    exit
fi

port_dir=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-ports.XXXXXX")
sim_out="$port_dir/.sim-output"
"$sim" --port-dir "$port_dir" >"$sim_out" 2>&1 &
sim_pid=$!
cleanup() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -rf "$port_dir"
}
trap cleanup EXIT

# The simulator prints its device on its first line and links its COM name.
for _ in $(seq 1 100); do
    [ -s "$sim_out" ] && compgen -G "$port_dir/COM*" >/dev/null && break
    sleep 0.05
done
com=$(basename "$(compgen -G "$port_dir/COM*" | head -n 1)")
echo "run: simulated sensor on $(head -n 1 "$sim_out") as $com (address 1)."

QLN72T_PORT_DIR="$port_dir" launch "$tool"
