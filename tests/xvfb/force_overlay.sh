#!/usr/bin/env bash
# View > Force Overlay on the real program with the simulated device: chosen
# from the keyboard, it shows its corner note, and with the pointer pressed
# into the green disc right of its centre it draws the disc's outward push
# as an arrow to the right of the drawn cursor.
# Usage: force_overlay.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# The green disc: centre (650, 115), radius 75. With Cursor Clipping on, a
# pointer at (690, 115) puts the drawn cursor on the rim straight to the
# right, at (725, 115); the arrow starts 10 pixels beyond that centre.
POINTER_X=690
POINTER_Y=115
CURSOR_X=725
CURSOR_Y=115
ARROW_FROM=$((CURSOR_X + 10))

# count_changed SHOT REF X Y W H: how many pixels of the view rectangle
# differ between the two pictures.
count_changed() {
    local shot=$1 ref=$2 x0=$((VIEW_X + $3)) y0=$((VIEW_Y + $4))
    paste -d ' ' <(region "$shot" "$x0" "$y0" "$5" "$6") <(region "$ref" "$x0" "$y0" "$5" "$6") |
        awk '!($3 == $8 && $4 == $9 && $5 == $10) { n++ } END { print n + 0 }'
}

# wait_for_changed SHOT REF X Y W H MIN: polls until at least MIN pixels of
# the rectangle differ from REF; leaves the last capture in SHOT.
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
VIEW_H=$((WIN_Y + WIN_H - 20 - VIEW_Y))
focus_window
REF="$WORK_DIR/ref.ppm"
SHOT="$WORK_DIR/shot.ppm"
screenshot "$REF"

# Off at start: nothing in the bottom-left corner, where the note goes.
[ "$(count_changed "$REF" "$REF" 0 $((VIEW_H - 60)) 160 60)" -eq 0 ] || die "self-check of count_changed"

# View > Force Overlay through its access key.
keys alt+v o
if wait_for_changed "$SHOT" "$REF" 0 $((VIEW_H - 60)) 160 60 50; then
    pass "View > Force Overlay from the keyboard shows the corner note"
else
    fail "after View > Force Overlay no note appeared in the view's bottom-left corner"
fi

# Into the disc, right of its centre, coming in from the right: the wall
# holds the hand on the face it entered by. The device's forces ramp in over
# the first 1.5 s, so the arrow may take that long to reach its length.
move_view $((CURSOR_X + 35)) "$POINTER_Y"
wait_for_disc "$SHOT" "$REF" $((CURSOR_X + 35)) "$POINTER_Y" ||
    fail "the cursor was not drawn right of the disc at ($((CURSOR_X + 35)), $POINTER_Y)"
move_view "$POINTER_X" "$POINTER_Y"
if wait_for_changed "$SHOT" "$REF" "$ARROW_FROM" $((CURSOR_Y - 6)) 60 12 120; then
    pass "the overlay shows pixels right of the drawn cursor: the outward push"
else
    fail "no overlay pixels right of the drawn cursor at ($CURSOR_X, $CURSOR_Y)"
fi
# The cursor is drawn on the rim: its middle is inverted.
for p in "$CURSOR_X $CURSOR_Y" "$((CURSOR_X - 1)) $((CURSOR_Y - 1))"; do
    read -r x y <<<"$p"
    want=$(invert "$(pixel "$REF" $((VIEW_X + x)) $((VIEW_Y + y)))")
    check_view_pixel "$SHOT" "$x" "$y" "$want" "drawn cursor on the rim"
done
# The arrow points away from the disc: none of it lies to the cursor's left,
# beyond where the probe is.
n=$(count_changed "$SHOT" "$REF" $((POINTER_X - 100)) $((CURSOR_Y - 10)) 95 20)
[ "$n" -eq 0 ] || fail "$n overlay pixels inside the disc, left of the probe"
# Above and below the arrow the view is untouched.
n=$(count_changed "$SHOT" "$REF" "$ARROW_FROM" $((CURSOR_Y - 40)) 60 25)
[ "$n" -eq 0 ] || fail "$n overlay pixels above the arrow"

# Off again: the view is back as it was, save the drawn cursor.
keys alt+v o
move_view 500 320
if wait_for_changed "$SHOT" "$REF" 0 $((VIEW_H - 60)) 160 60 1; then
    fail "the corner note stayed after the overlay was turned off"
else
    pass "turning the overlay off removes the note"
fi
n=$(count_changed "$SHOT" "$REF" "$ARROW_FROM" $((CURSOR_Y - 10)) 70 20)
[ "$n" -eq 0 ] || fail "$n pixels of the arrow stayed after the overlay was turned off"

app_running || fail "the program ended on its own"
finish
