#!/usr/bin/env bash
# The whole program's cost while nobody moves: shapery-demo under Xvfb with
# the pointer parked on an empty spot of the view, and the process's
# context switches (every thread's, voluntary and involuntary) and CPU time
# over a stretch of seconds, read from /proc. The servo's own figure for a
# still pointer comes from shapery_servo_timing; this one adds the user
# interface's timers and everything else the process runs.
#
# Usage: idle_bench.sh [-s SECONDS] [-n RUNS] [BUILD_DIR]
#   BUILD_DIR  a configured and built tree (default: build/ci under the
#              source tree); the program can also be given as DEMO= in the
#              environment.
set -euo pipefail

SECONDS_IDLE=10
RUNS=3
while getopts "s:n:" opt; do
    case $opt in
        s) SECONDS_IDLE=$OPTARG ;;
        n) RUNS=$OPTARG ;;
        *) echo "usage: $0 [-s SECONDS] [-n RUNS] [BUILD_DIR]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
for value in "$SECONDS_IDLE" "$RUNS"; do
    if ! [[ "$value" =~ ^[1-9][0-9]*$ ]]; then
        echo "$0: SECONDS and RUNS must be positive numbers" >&2
        exit 2
    fi
done

SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=$(cd "${1:-$SOURCE_DIR/build/ci}" && pwd)
DEMO=${DEMO:-$BUILD_DIR/app/shapery-demo}
if [ ! -x "$DEMO" ]; then
    echo "$0: $DEMO is missing; build the target shapery-demo" >&2
    exit 1
fi
for tool in xvfb-run xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 1; }
done

# A server of our own and a session bus, as startup_bench.sh has them.
if [ -z "${SHAPERY_BENCH_INNER:-}" ]; then
    export SHAPERY_BENCH_INNER=1 DEMO
    exec xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1024x768x24 -br -nolisten tcp -noreset" \
        dbus-run-session -- bash "$0" -s "$SECONDS_IDLE" -n "$RUNS" "$BUILD_DIR" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/shapery-idle.XXXXXX")
APP_PID=""
cleanup() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    rm -rf "$RUNTIME"
}
trap cleanup EXIT
chmod 700 "$RUNTIME"
export XDG_RUNTIME_DIR=$RUNTIME

# Context switches of every thread of PID, summed.
switches() {
    local total=0 n
    for status in /proc/"$1"/task/*/status; do
        n=$(awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }' "$status" 2>/dev/null || echo 0)
        total=$((total + n))
    done
    echo "$total"
}

# CPU time of every thread of PID, in nanoseconds (schedstat counts finer
# than the clock ticks of /proc/PID/stat, 10 ms each).
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
# The window is at (112, 84) and the view starts some 70 pixels below its
# top; view (520, 330) is white all around in the Edges scene.
PARK_X=$((112 + 520))
PARK_Y=$((84 + 70 + 330))

echo "whole process, pointer still inside the view, $SECONDS_IDLE s per run"
for ((i = 0; i < RUNS; i++)); do
    xdotool mousemove 1010 760
    "$DEMO" >"$RUNTIME/out" 2>&1 &
    APP_PID=$!
    if ! timeout 20 xdotool search --sync --onlyvisible --pid "$APP_PID" >/dev/null 2>&1; then
        echo "$0: shapery-demo showed no window" >&2
        exit 1
    fi
    xdotool mousemove --sync "$PARK_X" "$PARK_Y" 2>/dev/null || xdotool mousemove "$PARK_X" "$PARK_Y"
    # Past the forces' ramp and any settling.
    sleep 3
    s0=$(switches "$APP_PID")
    c0=$(cpu_ns "$APP_PID")
    sleep "$SECONDS_IDLE"
    s1=$(switches "$APP_PID")
    c1=$(cpu_ns "$APP_PID")
    threads=$(find /proc/"$APP_PID"/task -mindepth 1 -maxdepth 1 | wc -l)
    awk -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v t="$SECONDS_IDLE" -v n="$threads" -v r=$((i + 1)) \
        'BEGIN { printf "  run %d: %.1f wake-ups/s, %.3f %% of a core (%d threads)\n", r, s / t, 100 * c / 1e9 / t, n }'
    kill "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
done
