#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as File > Exit does: status 0,
# and the forces stop (the trace's last line is zero force), also while a
# modal dialog runs its own loop.
# Usage: termination_signals.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# Each row: the signal, whether the Open dialog is up when it comes, and a
# label.
CASES=(
    "TERM no   SIGTERM"
    "INT  no   SIGINT"
    "HUP  no   SIGHUP"
    "TERM open SIGTERM under the Open dialog"
)
x=690
for row in "${CASES[@]}"; do
    read -r sig dialog label <<<"$row"
    start_edges_demo env KES_TRACE=1 "$APP"
    # Each run its own point on the green disc's wall: Qt drops a move to
    # where the pointer already was.
    move_view "$x" 115
    x=$((x + 3))
    wait_trace '\|F\|=[1-9]' || die "$label: no force in the trace over the green disc"
    if [ "$dialog" = open ]; then
        focus_window
        keys ctrl+o
        i=0
        until [ "$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l)" -ge 2 ]; do
            [ "$i" -ge 50 ] && die "$label: the Open dialog did not appear"
            sleep 0.2
            i=$((i + 1))
        done
    fi
    kill -s "$sig" "$APP_PID"
    app_wait_exit 10
    last=$(grep '^kesforce: ' "$APP_STDERR" | tail -n 1)
    before=$FAILURES
    [ "$APP_STATUS" -eq 0 ] || fail "$label: exit status $APP_STATUS, expected 0"
    grep -qE '\|F\|=0( |$)' <<<"$last" || fail "$label: the last trace line is not zero force: $last"
    [ "$FAILURES" -eq "$before" ] && pass "$label: status 0, $last"
done
finish
