#!/usr/bin/env bash
# Forces > Device... from the keyboard, and a device that cannot start
# chosen in it: the window says so, the simulated device stays, and the
# forces are still felt.
# Usage: device_dialog.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

start_edges_demo env KES_TRACE=1 "$APP"
move_view 690 115 # the green disc's wall
wait_trace '\|F\|=[1-9]' || die "no force in the trace over the green disc"

focus_window
sequence=$(menu_keys Forces "Device...") || die "no menu item Forces > Device..."
# shellcheck disable=SC2086
keys $sequence
wait_windows 2 || die "the Device dialog did not appear"
pass "Forces > Device... opened the dialog"

# The list starts on the device in use, the simulated one; "none" is next.
keys Down alt+u
said=0
for _ in $(seq 50); do
    if grep -qE 'could not start: .*using "sim"' "$APP_STDERR"; then
        said=1
        break
    fi
    sleep 0.1
done
if [ "$said" -eq 1 ]; then
    pass "choosing none: $(grep 'could not start' "$APP_STDERR" | head -n 1)"
else
    fail "choosing none said nothing on stderr"
fi

keys Escape
wait_windows 1 || die "the Device dialog did not close"
move_view 691 116
if wait_trace '\|F\|=[1-9]'; then
    pass "the simulated device stayed: the disc's wall is felt"
else
    fail "no force on the disc after the dialog: $(tail -n 1 "$APP_STDERR")"
fi
if kill -0 "$APP_PID" 2>/dev/null; then
    pass "the program runs on"
else
    fail "the program ended"
fi
finish
