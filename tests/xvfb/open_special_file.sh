#!/usr/bin/env bash
# File > Open Scene (Ctrl+O) on something that is not a regular file (a FIFO
# nobody writes to): a message box says so, and the program goes on; it does
# not freeze in the open. Then the same from the menu on a scene document:
# it shows, titled with its own title.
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
[ "$(window_title)" = "Edges Demo" ] || fail "after the refused FIFO the title is '$(window_title)'"

focus_window
# The menu closes and the dialog opens: two windows, not one, so not
# `choose`.
# shellcheck disable=SC2046
keys $(menu_keys File "Open Scene...")
wait_windows 2 || die "File > Open Scene showed no dialog"
dialog=$(xdotool search --onlyvisible --pid "$APP_PID" | grep -vx "$MAIN" | head -n 1)
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 20 "$(cd "$(dirname "$0")/../../examples" && pwd)/ring-target.json"
keys Return
wait_windows 1 || fail "the Open Scene dialog did not go away"
for _ in $(seq 25); do
    [ "$(window_title)" = "Ring Target" ] && break
    sleep 0.2
done
if [ "$(window_title)" = "Ring Target" ]; then
    pass "File > Open Scene shows the document, titled with its title"
else
    fail "after File > Open Scene the title is '$(window_title)'"
fi

focus_window
keys alt+f x
app_wait_exit 10
if [ "$APP_STATUS" -eq 0 ]; then
    pass "the program went on and File > Exit ended it with status 0"
else
    fail "exit status $APP_STATUS after the FIFO, expected 0"
fi
finish
