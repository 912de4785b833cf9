#!/usr/bin/env bash
# Soak runs of the real tool on a virtual screen against the simulated sensor,
# driven from the keyboard as an operator would. Prints a table over time of
# the tool's CPU, RSS and open file descriptors, and of what the line lost.
#
#   scripts/soak.sh stream [SECONDS] [INTERVAL_MS]
#       the sensor in continuous output (a card frame every INTERVAL_MS,
#       default 200) for SECONDS (default 600); a row every 5 s
#   scripts/soak.sh cycles [N] [EVERY] [STREAM_MS]
#       N (default 1000) cycles of open, stream for STREAM_MS (default 200; a
#       card frame every 50 ms), pull the device and plug a new one in under
#       the same name, dismiss the "已断开" box and reopen; a row every EVERY
#       cycles (default 10). STREAM_MS 0 streams nothing: the cycles alone.
#
# Columns: seconds since start, cycle, CPU % of a core since the last row,
# CPU seconds in all, RSS kB, open descriptors, then the simulator's count of
# bytes sent, dropped by a full line (the tool not reading: lost), unread in
# a pulled device, and waiting unread now. SOAK_CSV=FILE also writes the rows
# there. The build is build/, as for scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
stream) seconds=${2:-600} interval=${3:-200} ;;
cycles) cycles=${2:-1000} every=${3:-10} stream_ms=${4:-200} ;;
*)
    sed -n '2,/^set /p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac

scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
scripts/configure.sh >/dev/null
cmake --build build -j "$jobs" --target qln72t-setup qln72t-sim >/dev/null

# shellcheck source=lib/tool-driver.sh
source scripts/lib/tool-driver.sh
trap drive_cleanup EXIT
trap 'exit 130' INT TERM

start=$(date +%s.%N)
last_time=$start
last_cpu=0
row() {
    local cycle=$1 now cpu stats
    now=$(date +%s.%N)
    cpu=$(drive_cpu_seconds)
    stats=$(drive_sim_stats | sed -e 's/[a-z-]*=//g')
    local line
    line=$(awk -v t="$now" -v s="$start" -v lt="$last_time" -v c="$cpu" -v lc="$last_cpu" \
        -v cy="$cycle" -v rss="$(drive_rss_kb)" -v fds="$(drive_fds)" -v st="$stats" \
        'BEGIN { split(st, f, " ");
                 printf "%8.1f %7s %6.1f %8.2f %8d %4d %10d %8d %8d %8d\n",
                        t - s, cy, 100 * (c - lc) / (t - lt), c, rss, fds, f[1], f[2], f[3], f[4] }')
    echo "$line"
    [ -z "${SOAK_CSV:-}" ] || echo "$line" | awk '{ $1 = $1; gsub(/ /, ","); print }' >>"$SOAK_CSV"
    last_time=$now
    last_cpu=$cpu
}

drive_start_display
printf '%8s %7s %6s %8s %8s %4s %10s %8s %8s %8s\n' seconds cycle cpu% cpu-s rss-kB fds \
    sent dropped unread waiting
[ -z "${SOAK_CSV:-}" ] || echo "seconds,cycle,cpu_percent,cpu_s,rss_kb,fds,sent,dropped,unread_at_pull,waiting" >"$SOAK_CSV"

if [ "$mode" = stream ]; then
    drive_start_sim --card 12345678 --continuous --interval "$interval"
    drive_start_tool
    drive_open_port
    row 0
    end=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -lt "$end" ]; do
        sleep 5
        kill -0 "$DRIVE_TOOL_PID" || drive_fail "the tool ended"
        row -
    done
else
    # STREAM_MS 0: no output at all, so that only the cycles themselves count.
    if [ "$stream_ms" -gt 0 ]; then
        drive_start_sim --card 12345678 --continuous --interval 50
    else
        drive_start_sim --card 12345678
    fi
    drive_start_tool
    drive_open_port
    row 0
    for cycle in $(seq 1 "$cycles"); do
        sleep "$(awk -v ms="$stream_ms" 'BEGIN { print ms / 1000 }')"
        kill -USR1 "$DRIVE_SIM_PID"
        drive_dismiss_box
        drive_open_port
        if [ $((cycle % every)) -eq 0 ]; then
            row "$cycle"
        fi
    done
fi
