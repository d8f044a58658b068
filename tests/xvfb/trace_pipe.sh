#!/usr/bin/env bash
# KES_TRACE=1 piped into a reader that quits early (head -3): the trace ends
# quietly, the program goes on and File > Exit still ends it with status 0
# (a death by SIGPIPE would be status 141).
# Usage: trace_pipe.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

mkfifo "$WORK_DIR/trace"
head -n 3 <"$WORK_DIR/trace" >"$WORK_DIR/head.out" &
reader=$!
# shellcheck disable=SC2016  # expanded by the inner shell
start_edges_demo env KES_TRACE=1 bash -c 'exec "$0" 2>"$1"' "$APP" "$WORK_DIR/trace"

# Across the green disc's wall and back until the reader has its lines.
x=680
i=0
while kill -0 "$reader" 2>/dev/null; do
    [ "$i" -ge 100 ] && die "head did not get three trace lines"
    move_view $((x + i % 2 * 20)) 115
    sleep 0.1
    i=$((i + 1))
done
[ "$(grep -c '^kesforce: ' "$WORK_DIR/head.out")" -eq 3 ] ||
    fail "head read: $(cat "$WORK_DIR/head.out")"

# More force changes, each a line for a reader that is gone.
for i in $(seq 1 20); do
    move_view $((x + i % 2 * 20 + 1)) 116
    sleep 0.05
done
if app_running; then
    pass "the program goes on after its trace reader quit"
else
    app_wait_exit 1
    die "the program ended with status $APP_STATUS after its trace reader quit"
fi
focus_window
keys alt+f x
app_wait_exit 10
if [ "$APP_STATUS" -eq 0 ]; then
    pass "File > Exit: status 0"
else
    fail "File > Exit: status $APP_STATUS, expected 0"
fi
finish
