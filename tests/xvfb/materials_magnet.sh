#!/usr/bin/env bash
# View > Show Materials Demo on the real program with the simulated device:
# chosen from the keyboard, it shows the Materials scene, and with the force
# overlay on and the pointer right of the magnet's centre, within its reach,
# the overlay's arrow points left, toward the snap point.
# Usage: materials_magnet.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# The magnet: a red disc of radius 20 centred at (680, 115) that pulls
# within 40 pixels of its centre. The pointer goes 25 pixels right of it;
# the magnet is no solid shape, so the drawn cursor stays on the pointer.
MAGNET_X=680
MAGNET_Y=115
POINTER_X=$((MAGNET_X + 25))
POINTER_Y=$MAGNET_Y

count_changed() {
    local shot=$1 ref=$2 x0=$((VIEW_X + $3)) y0=$((VIEW_Y + $4))
    paste -d ' ' <(region "$shot" "$x0" "$y0" "$5" "$6") <(region "$ref" "$x0" "$y0" "$5" "$6") |
        awk '!($3 == $8 && $4 == $9 && $5 == $10) { n++ } END { print n + 0 }'
}

wait_for_changed() {
    local shot=$1 ref=$2 min=$7 i=0
    while :; do
        screenshot "$shot"
        if [ "$(count_changed "$shot" "$ref" "$3" "$4" "$5" "$6")" -ge "$min" ]; then
            return 0
        fi
        [ "$i" -ge 40 ] && return 1
        sleep 0.2
        i=$((i + 1))
    done
}

start_edges_demo "$APP"
focus_window
choose View "Show Materials Demo"
if wait_for_title "Materials Demo" &&
    wait_for_view_pixel $((MAGNET_X + 10)) "$MAGNET_Y" 192,0,0 "$WORK_DIR/shown.ppm"; then
    pass "View > Show Materials Demo from the keyboard shows the Materials scene"
else
    die "the Materials scene did not show after View > Show Materials Demo"
fi

REF="$WORK_DIR/ref.ppm"
SHOT="$WORK_DIR/shot.ppm"
move_view 500 250
sleep 0.5
screenshot "$REF"

keys alt+v o
move_view "$POINTER_X" "$POINTER_Y"
# Left of the drawn cursor, between it and the magnet's centre and beyond:
# the arrow. The forces ramp in over the first 1.5 s.
if wait_for_changed "$SHOT" "$REF" $((POINTER_X - 75)) $((POINTER_Y - 6)) 62 12 80; then
    pass "the overlay draws the magnet's pull left of the cursor, toward its centre"
else
    fail "no overlay arrow left of the cursor at ($POINTER_X, $POINTER_Y)"
fi
# Nothing of it lies right of the cursor: the pull is toward the snap point.
n=$(count_changed "$SHOT" "$REF" $((POINTER_X + 12)) $((POINTER_Y - 10)) 70 20)
[ "$n" -eq 0 ] || fail "$n overlay pixels right of the cursor, away from the magnet"
# Nor above or below it.
n=$(count_changed "$SHOT" "$REF" $((POINTER_X - 75)) $((POINTER_Y - 40)) 62 22)
[ "$n" -eq 0 ] || fail "$n overlay pixels above the arrow"

app_running || fail "the program ended on its own"
finish
