#!/usr/bin/env bash
# Help > About from the keyboard: the box appears centred over the main
# window with the link on the line of "demos from:", the forces are off
# while it is open, and Escape closes it and brings the forces back.
# Usage: about_box.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

LINK_RGB="0,0,238"

start_edges_demo "$APP"
focus_window
SHOT="$WORK_DIR/shot.ppm"
REF="$WORK_DIR/ref.ppm"
screenshot "$REF"
BAR=$(toolbar_sum "$REF")

keys alt+h Return
DLG=$(timeout 10 xdotool search --sync --onlyvisible --name "^About Kestrovan Shapery$" 2>/dev/null |
    head -n 1) || true
if [ -z "$DLG" ]; then
    fail "Help > About opened no window titled 'About Kestrovan Shapery'"
    finish
fi
pass "Help > About opens 'About Kestrovan Shapery'"

info=$(xwininfo -id "$DLG")
DX=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
DY=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
DW=$(awk '/Width:/ {print $2}' <<<"$info")
DH=$(awk '/Height:/ {print $2}' <<<"$info")
off_x=$(((2 * DX + DW) - (2 * WIN_X + WIN_W)))
off_y=$(((2 * DY + DH) - (2 * WIN_Y + WIN_H)))
if [ "${off_x#-}" -le 2 ] && [ "${off_y#-}" -le 2 ]; then
    pass "the box is centred over the main window"
else
    fail "the box at ${DX},${DY} ${DW}x${DH} is not centred over ${WIN_X},${WIN_Y} ${WIN_W}x${WIN_H}"
fi

if wait_for_toolbar "$SHOT" "$BAR" changed; then
    pass "the toolbar shows the forces off while the box is open"
else
    fail "the toolbar did not change while the box was open"
fi

# The link: pixels in the link colour, on the rows where "demos from:" is
# written to its left, and nowhere left of that text's end.
screenshot "$SHOT"
read -r lx0 lx1 ly0 ly1 < <(region "$SHOT" "$DX" "$DY" "$DW" "$DH" | awk -v c="$LINK_RGB" '
    ($3 "," $4 "," $5) == c {
        if (n == 0 || $1 < x0) x0 = $1; if ($1 > x1) x1 = $1
        if (n == 0 || $2 < y0) y0 = $2; if ($2 > y1) y1 = $2
        n++
    }
    END { if (n) print x0, x1, y0, y1; else print "none" }')
if [ "${lx0:-none}" = none ]; then
    fail "no pixel of the link colour in the box"
else
    pass "the link is drawn in the link colour (${lx0}-${lx1} x ${ly0}-${ly1})"
    # Dark text pixels on the link's rows, left of the link: "demos from:".
    text_right=$(region "$SHOT" "$DX" "$ly0" $((lx0 - DX)) $((ly1 - ly0 + 1)) | awk '
        $3 < 100 && $4 < 100 && $5 < 100 { if ($1 > r) r = $1 }
        END { print r + 0 }')
    if [ "$text_right" -gt "$DX" ] && [ "$text_right" -lt "$lx0" ]; then
        pass "\"demos from:\" stands on the link's line, left of it"
    else
        fail "no text left of the link on its line (rightmost dark pixel x=$text_right)"
    fi
fi

keys Escape
gone=0
for _ in $(seq 1 50); do
    if ! xwininfo -id "$DLG" 2>/dev/null | grep -q 'IsViewable'; then
        gone=1
        break
    fi
    sleep 0.1
done
if [ "$gone" = 1 ]; then
    pass "Escape closes the box"
else
    fail "the box is still open after Escape"
fi

if wait_for_toolbar "$SHOT" "$BAR" same; then
    pass "after the box closes the forces are back at their earlier level"
else
    fail "the toolbar did not return to its earlier state"
fi
if app_running; then
    pass "the demo runs on"
else
    fail "the demo ended"
fi
finish
