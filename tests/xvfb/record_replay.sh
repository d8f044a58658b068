#!/usr/bin/env bash
# shapery-demo --record FILE in a real window: the pointer pushes into a
# wall, the program is closed through File > Exit, and the recording reads
# back with shapery-replay to exactly the recorded forces.
# Usage: record_replay.sh PROGRAM REPLAY-TOOL
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1
REPLAY=$2
REC="$WORK_DIR/forces.csv"

start_edges_demo "$APP" --record "$REC"
# Across the green disc's wall and back out, then into the magenta box.
for x in 560 580 600 620 640 660 640 620 600 580; do
    move_view "$x" 115
    sleep 0.05
done
for y in 380 400 420 440 420 400; do
    move_view 550 "$y"
    sleep 0.05
done
sleep 0.3
focus_window
keys alt+f x
app_wait_exit 10
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS, expected 0"

if grep -q '^# end: ' "$REC"; then
    pass "the recording was closed with its end line"
else
    fail "no end line: $(tail -n 2 "$REC")"
fi
ticks=$(grep -c ',tick,' "$REC" || true)
pushed=$(awk -F, '$2 == "tick" && ($11 != 0 || $12 != 0) { n++ } END { print n + 0 }' "$REC")
if [ "$ticks" -gt 100 ] && [ "$pushed" -gt 10 ]; then
    pass "$ticks ticks recorded, $pushed of them with a force"
else
    fail "$ticks ticks recorded, $pushed of them with a force"
fi
for event in scene origin start_effects; do
    grep -q ",event,.*,$event," "$REC" || fail "no $event event in the recording"
done

status=0
"$REPLAY" --tolerance 0 "$REC" >"$WORK_DIR/replay.out" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    pass "replayed to the same forces: $(tail -n 1 "$WORK_DIR/replay.out")"
else
    fail "replay exit status $status: $(cat "$WORK_DIR/replay.out")"
fi
finish
