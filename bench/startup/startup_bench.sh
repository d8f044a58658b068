#!/usr/bin/env bash
# Start-up to the first painted frame, under Xvfb: shapery-demo against a
# bare QMainWindow of the same size with a menu bar. Both are timed the same
# way from outside, by shapery_startup_probe, which launches the program and
# watches one screen pixel of its first frame; the programs are run in
# turns so that drift in the machine's load touches both alike.
#
# Usage: startup_bench.sh [-n RUNS] [BUILD_DIR]
#   BUILD_DIR  a configured and built tree (default: build/ci under the
#              source tree); the binaries can also be given as DEMO=,
#              BARE= and PROBE= in the environment.
set -euo pipefail

RUNS=15
while getopts "n:" opt; do
    case $opt in
        n) RUNS=$OPTARG ;;
        *) echo "usage: $0 [-n RUNS] [BUILD_DIR]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if ! [[ "$RUNS" =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: RUNS must be a positive number" >&2
    exit 2
fi

SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=$(cd "${1:-$SOURCE_DIR/build/ci}" && pwd)
DEMO=${DEMO:-$BUILD_DIR/app/shapery-demo}
BARE=${BARE:-$BUILD_DIR/bench/startup/shapery_bare_window}
PROBE=${PROBE:-$BUILD_DIR/bench/startup/shapery_startup_probe}
for bin in "$DEMO" "$BARE" "$PROBE"; do
    if [ ! -x "$bin" ]; then
        echo "$0: $bin is missing; build the targets shapery-demo, shapery_bare_window and shapery_startup_probe" >&2
        exit 1
    fi
done

# A server of our own, with a black root (the default stipple has white
# pixels the probe could mistake for a frame), and a session bus as on a
# desktop.
if [ -z "${SHAPERY_BENCH_INNER:-}" ]; then
    export SHAPERY_BENCH_INNER=1 DEMO BARE PROBE
    exec xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1024x768x24 -br -nolisten tcp -noreset" \
        dbus-run-session -- bash "$0" -n "$RUNS" "$BUILD_DIR" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/shapery-bench.XXXXXX")
trap 'rm -rf "$RUNTIME"' EXIT
chmod 700 "$RUNTIME"
export XDG_RUNTIME_DIR=$RUNTIME

# The window is at (112, 84). The bare window is white below its menu bar;
# shapery-demo's first frame has the green disc centred at view (650, 115),
# and the view starts about 20 + 50 pixels below the window's top: the
# disc's radius of 75 absorbs any menu bar height a style may choose.
BARE_PIXEL=(512 384 FFFFFF)
DEMO_PIXEL=(762 269 00FF00)

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

probe() {
    local ms
    if ! ms=$("$PROBE" "$@" 2>"$RUNTIME/probe.err"); then
        echo "$0: measuring $4 failed: $(cat "$RUNTIME/probe.err")" >&2
        exit 1
    fi
    echo "$ms"
}

# Once each first, uncounted: the first start reads the libraries from disk.
probe "${BARE_PIXEL[@]}" "$BARE" >/dev/null
probe "${DEMO_PIXEL[@]}" "$DEMO" >/dev/null

: >"$RUNTIME/bare"
: >"$RUNTIME/demo"
: >"$RUNTIME/inproc"
for ((i = 0; i < RUNS; i++)); do
    probe "${BARE_PIXEL[@]}" "$BARE" >>"$RUNTIME/bare"
    probe "${DEMO_PIXEL[@]}" "$DEMO" >>"$RUNTIME/demo"
    # The bare window's own view, from main() to its first paint: the
    # difference to the outside figure is process start, loading and the
    # way to the screen.
    SHAPERY_BARE_EXIT_AFTER_PAINT=1 timeout 20 "$BARE" | awk '/^first-paint-ms/ {print $2}' >>"$RUNTIME/inproc"
done

bare=$(median <"$RUNTIME/bare")
demo=$(median <"$RUNTIME/demo")
inproc=$(median <"$RUNTIME/inproc")
echo "start-up to first painted frame, median of $RUNS runs (ms)"
printf '  %-38s %8s   runs: %s\n' "bare QMainWindow" "$bare" "$(paste -sd ' ' "$RUNTIME/bare")"
printf '  %-38s %8s   runs: %s\n' "shapery-demo" "$demo" "$(paste -sd ' ' "$RUNTIME/demo")"
printf '  %-38s %8s\n' "bare QMainWindow, inside the process" "$inproc"
awk -v d="$demo" -v b="$bare" 'BEGIN { if (b > 0) printf "  ratio shapery-demo / bare: %.2f\n", d / b }'
