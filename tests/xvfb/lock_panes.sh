#!/usr/bin/env bash
# The status bar's lock panes: "CAP" and "NUM" show while Caps Lock and Num
# Lock are on and go blank when they are off again.
# Usage: lock_panes.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# Dark (text) pixels in the right-hand part of the status bar, where the
# three lock panes sit.
pane_ink() {
    region "$1" $((WIN_X + WIN_W - 160)) $((WIN_Y + WIN_H - 18)) 160 16 |
        awk '$3 < 90 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }'
}

# wait_ink MORE|SAME BASE: polls until the panes hold more ink than BASE, or
# exactly BASE again.
wait_ink() {
    local how=$1 base=$2 i=0 now
    while :; do
        screenshot "$SHOT"
        now=$(pane_ink "$SHOT")
        if { [ "$how" = more ] && [ "$now" -gt "$base" ]; } ||
            { [ "$how" = same ] && [ "$now" -eq "$base" ]; }; then
            return 0
        fi
        [ "$i" -ge 25 ] && return 1
        sleep 0.2
        i=$((i + 1))
    done
}

start_edges_demo "$APP"
focus_window
SHOT="$WORK_DIR/shot.ppm"
screenshot "$SHOT"
BLANK=$(pane_ink "$SHOT")

for key in Caps_Lock Num_Lock; do
    xdotool key "$key"
    if wait_ink more "$BLANK"; then
        pass "$key on shows its pane's text"
    else
        fail "$key on left the lock panes blank"
    fi
    xdotool key "$key"
    if wait_ink same "$BLANK"; then
        pass "$key off blanks its pane again"
    else
        fail "$key off left text in the lock panes"
    fi
done
finish
