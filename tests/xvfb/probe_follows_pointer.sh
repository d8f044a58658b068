#!/usr/bin/env bash
# The probe follows the real pointer even where our windows get none of its
# events: with the Open dialog up, with a menu opened from the keyboard, and
# outside the window. While a dialog or a menu covers the view the forces
# fade out before the pointer moves at all; moving off the disc there must
# end the force (the trace returns to zero) instead of leaving it standing.
# Usage: probe_follows_pointer.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# Each row: the keys that take the pointer's events away from the window
# (none: the pointer just leaves), where the pointer then goes (view
# coordinates), and a label.
CASES=(
    "ctrl+o  100 100   the Open dialog is up"
    "alt+v   100 120   a menu opened from the keyboard"
    "none    900 -150  the pointer outside the window"
)
x=690
for row in "${CASES[@]}"; do
    read -r key tx ty label <<<"$row"
    start_edges_demo env KES_TRACE=1 "$APP"
    move_view "$x" 115 # the green disc's wall
    x=$((x + 3))
    wait_trace '\|F\|=[1-9]' || die "$label: no force in the trace over the green disc"
    if [ "$key" != none ]; then
        focus_window
        keys "$key"
        if [ "$key" = ctrl+o ]; then
            wait_windows 2 || die "$label: the Open dialog did not appear"
        else
            sleep 0.5
        fi
        if wait_trace '\|F\|=0( |$)'; then
            pass "$label: the forces faded out under it"
        else
            fail "$label: the force stayed under it: $(tail -n 1 "$APP_STDERR")"
        fi
    fi
    move_view "$tx" "$ty"
    if wait_trace '\|F\|=0( |$)'; then
        pass "$label: the force ended: $(tail -n 1 "$APP_STDERR")"
    else
        fail "$label: the force stayed: $(tail -n 1 "$APP_STDERR")"
    fi
    if [ "$key" != none ]; then
        # Closed again, with the pointer back on the disc: felt again.
        keys Escape Escape
        wait_windows 1 || die "$label: it did not close"
        move_view "$x" 116
        if wait_trace '\|F\|=[1-9]'; then
            pass "$label: the forces fade back in once it has closed"
        else
            fail "$label: no force on the disc after it closed: $(tail -n 1 "$APP_STDERR")"
        fi
    fi
    kill -s KILL "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
done
finish
