#!/usr/bin/env bash
# Closing the main window through File > Exit ends the program with status 0.
# Usage: close_exit.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# Each row: the keys that reach Exit, and what they are.
CASES=(
    "$(menu_keys File Exit)|File menu, then Down to the item and Return"
    "alt+f x|File menu, then the item's access key"
)

for row in "${CASES[@]}"; do
    IFS='|' read -r sequence label <<<"$row"
    start_edges_demo "$APP"
    focus_window
    # shellcheck disable=SC2086
    keys $sequence
    app_wait_exit 10
    if [ "$APP_STATUS" -eq 0 ]; then
        pass "$label: exit status 0"
    else
        fail "$label: exit status $APP_STATUS, expected 0"
        cat "$APP_STDERR" >&2
    fi
done
finish
