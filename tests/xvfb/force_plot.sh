#!/usr/bin/env bash
# View > Force Plot on the real program with the simulated device: chosen
# from the keyboard, it shows a strip chart at the bottom of the window;
# with the pointer pressed into the green disc the |F| fill rises from
# nothing at the right edge, where the newest samples are, in the force
# ramp's deep colours. Turning it off gives the view its pixels back.
# Usage: force_plot.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# The green disc: centre (650, 115), radius 75; with Cursor Clipping on the
# pointer at (690, 115) is held on its rim at (725, 115), pushed outward.
POINTER_X=690
POINTER_Y=115

# The band at the bottom of the window, above the status bar, where the
# plot docks.
band() {
    BAND_X=$WIN_X
    BAND_W=$WIN_W
    BAND_Y=$((WIN_Y + WIN_H - 200))
    BAND_H=180
}

# deep_pixels SHOT X0 W: "count leftmost-x" of the band's pixels in the
# columns X0 .. X0+W-1 (screen) coloured like the upper half of the force
# ramp, orange to deep red.
deep_pixels() {
    region "$1" "$2" "$BAND_Y" "$3" "$BAND_H" |
        awk '$3 >= 140 && $4 <= 150 && $5 <= 80 && $3 - $4 >= 60 {
                 n++; if (min == "" || $1 < min) min = $1 }
             END { print n + 0, (min == "" ? -1 : min) }'
}

# changed SHOT REF: how many pixels of the band differ between the two.
changed() {
    paste -d ' ' <(region "$1" "$BAND_X" "$BAND_Y" "$BAND_W" "$BAND_H") \
        <(region "$2" "$BAND_X" "$BAND_Y" "$BAND_W" "$BAND_H") |
        awk '!($3 == $8 && $4 == $9 && $5 == $10) { n++ } END { print n + 0 }'
}

start_edges_demo "$APP"
band
focus_window
move_view 500 320
BEFORE="$WORK_DIR/before.ppm"
SHOT="$WORK_DIR/shot.ppm"
sleep 0.3
screenshot "$BEFORE"

choose View "Force Plot"
i=0
until screenshot "$SHOT" && [ "$(changed "$SHOT" "$BEFORE")" -ge 2000 ]; do
    [ "$i" -ge 40 ] && break
    sleep 0.2
    i=$((i + 1))
done
if [ "$(changed "$SHOT" "$BEFORE")" -ge 2000 ]; then
    pass "View > Force Plot from the keyboard shows the plot at the bottom of the window"
else
    fail "after View > Force Plot the bottom of the window did not change"
fi
read -r n _ <<<"$(deep_pixels "$SHOT" "$BAND_X" "$BAND_W")"
[ "$n" -eq 0 ] || fail "$n deep force colours in the plot with no force on the hand"

# Let the plot gather a second of no force, then press into the disc from
# the right; the walls ramp in over their first 1.5 s.
sleep 1
focus_window
move_view $((POINTER_X + 70)) "$POINTER_Y"
sleep 0.3
move_view "$POINTER_X" "$POINTER_Y"
RIGHT_X=$((BAND_X + BAND_W * 7 / 10))
RIGHT_W=$((BAND_W * 3 / 10))
i=0
while :; do
    screenshot "$SHOT"
    read -r n _ <<<"$(deep_pixels "$SHOT" "$RIGHT_X" "$RIGHT_W")"
    [ "$n" -ge 100 ] && break
    [ "$i" -ge 40 ] && break
    sleep 0.2
    i=$((i + 1))
done
if [ "$n" -ge 100 ]; then
    pass "pressing into the disc fills |F| at the plot's right edge ($n deep pixels)"
else
    fail "no rising |F| at the plot's right edge ($n deep pixels)"
fi
# It rose: the samples from before the press, left of it, have no force.
read -r n left <<<"$(deep_pixels "$SHOT" "$BAND_X" "$BAND_W")"
if [ "$left" -gt $((BAND_X + BAND_W / 5)) ]; then
    pass "the |F| fill starts at the press (column $((left - BAND_X))), none before it"
else
    fail "the |F| fill reaches column $((left - BAND_X)): it did not rise from zero"
fi

# A click on the plot pauses it: the picture stands still.
xdotool mousemove $((BAND_X + 100)) $((BAND_Y + 100)) click 1
sleep 0.3
screenshot "$SHOT"
sleep 0.5
screenshot "$WORK_DIR/later.ppm"
n=$(changed "$WORK_DIR/later.ppm" "$SHOT")
[ "$n" -eq 0 ] || fail "$n pixels of the paused plot changed"

# Off again: the view's bottom is back as it was.
focus_window
choose View "Force Plot"
move_view 500 320
sleep 0.5
screenshot "$SHOT"
n=$(changed "$SHOT" "$BEFORE")
if [ "$n" -eq 0 ]; then
    pass "turning the plot off gives the view its pixels back"
else
    fail "$n pixels at the bottom of the window differ after the plot was turned off"
fi

app_running || fail "the program ended on its own"
finish
