#!/usr/bin/env bash
# File > Open on something that is not a regular file (a FIFO nobody writes
# to): a message box says so, and the program goes on; it does not freeze
# in the open.
# Usage: open_special_file.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

mkfifo "$WORK_DIR/pipe"
start_edges_demo "$APP"
MAIN=$WIN

focus_window
keys ctrl+o
wait_windows 2 || die "the Open dialog did not appear"
dialog=$(xdotool search --onlyvisible --pid "$APP_PID" | grep -vx "$MAIN" | head -n 1)
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 20 "$WORK_DIR/pipe"
keys Return
# The dialog goes and a message box takes its place.
box=""
for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --pid "$APP_PID" | grep -vx -e "$MAIN" -e "$dialog" | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.2
done
if [ -n "$box" ] && [ "$box" != "$dialog" ]; then
    pass "a message box came up: $(xprop -id "$box" WM_NAME 2>/dev/null | cut -d= -f2)"
else
    fail "no message box after opening the FIFO"
fi
if [ -n "$box" ]; then
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    keys Return
fi
wait_windows 1 || fail "the message box did not go away"

WIN=$MAIN
focus_window
keys alt+f x
app_wait_exit 10
if [ "$APP_STATUS" -eq 0 ]; then
    pass "the program went on and File > Exit ended it with status 0"
else
    fail "exit status $APP_STATUS after the FIFO, expected 0"
fi
finish
