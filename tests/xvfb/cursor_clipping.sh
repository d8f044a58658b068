#!/usr/bin/env bash
# Real pointer motion over the Edges scene: the drawn cursor must show,
# inverted, where the clipping rules put it, and nowhere else.
# Usage: cursor_clipping.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

WHITE_INV=0,0,0
RED_INV=55,255,255       # over the dark red discs
MAGENTA_INV=0,255,0      # over the magenta box
GREEN_INV=255,0,255      # over the green disc
BLUE_INV=255,255,35      # over the ring's band
RED=200,0,0
MAGENTA=255,0,255
GREEN=0,255,0

# One row per pointer position, in view coordinates: where the pointer goes,
# where the cursor must be drawn, then probe points with the colour each must
# show once the cursor is there. Consecutive rows lie far apart so that each
# capture also shows the previous cursor gone.
CASES=(
    "500 320  500 320  500,320=$WHITE_INV                                 outside every shape: at the pointer"
    "400 225  420 245  417,242=$RED_INV 423,248=$WHITE_INV 400,225=$RED   big red disc, clear of the small one: out along the radius"
    "410 450  400 450  403,450=$MAGENTA_INV 397,450=$WHITE_INV 410,450=$MAGENTA  magenta box near its left edge: to the left edge"
    "300 110  321 77   300,110=$RED                                       inside both red discs: to the nearer crease point"
    "650 115  650 190  650,186=$GREEN_INV 650,194=$WHITE_INV 650,115=$GREEN     green disc's centre: to the rim straight below"
    "150 315  147 315  144,315=$WHITE_INV 150,315=$BLUE_INV               in the ring's band: to its inner edge"
    "550 450  550 500  550,497=$MAGENTA_INV 550,503=$WHITE_INV 550,450=$MAGENTA  magenta box, as far from top as from bottom: to the bottom"
    "125 330  125 330  125,330=$WHITE_INV                                 in the ring's free inside: at the pointer"
    "240 80   231 75   234,78=$RED_INV 228,72=$WHITE_INV 240,80=$RED      small red disc only: out of it, and the big one does not take it back"
)

start_edges_demo "$APP"

# The pointer has not been over the view yet: the picture holds no drawn
# cursor and serves as the reference.
REF="$WORK_DIR/ref.ppm"
screenshot "$REF"
SHOT="$WORK_DIR/shot.ppm"

prev=""
for row in "${CASES[@]}"; do
    read -r px py cx cy rest <<<"$row"
    probes=()
    label=""
    for word in $rest; do
        if [[ -z "$label" && "$word" =~ ^[0-9]+,[0-9]+=[0-9]+,[0-9]+,[0-9]+$ ]]; then
            probes+=("$word")
        else
            label+="${label:+ }$word"
        fi
    done
    move_view "$px" "$py"
    if ! wait_for_disc "$SHOT" "$REF" "$cx" "$cy"; then
        fail "$label: pointer at ($px, $py), cursor not drawn centred at ($cx, $cy)"
        continue
    fi
    before=$FAILURES
    for probe in "${probes[@]}"; do
        point=${probe%%=*}
        check_view_pixel "$SHOT" "${point%,*}" "${point#*,}" "${probe#*=}" "$label"
    done
    if [ -n "$prev" ]; then
        read -r ox oy <<<"$prev"
        check_unchanged "$SHOT" "$REF" "$ox" "$oy" ||
            fail "$label: the cursor drawn before at ($ox, $oy) was not taken away"
    fi
    [ "$FAILURES" -eq "$before" ] && pass "$label: ($px, $py) -> ($cx, $cy)"
    prev="$cx $cy"
done

# Into the toolbar band the system cursor comes back and the drawn one stays
# where it was; back over the view, the old one goes and a new one shows.
read -r lx ly <<<"$prev"
move_view 790 -25
sleep 0.5
screenshot "$SHOT"
check_disc "$SHOT" "$REF" "$lx" "$ly" ||
    fail "pointer over the toolbar band: the cursor at ($lx, $ly) did not stay"
move_view 600 300
if wait_for_disc "$SHOT" "$REF" 600 300; then
    check_unchanged "$SHOT" "$REF" "$lx" "$ly" ||
        fail "back over the view: the cursor left at ($lx, $ly) was not taken away"
else
    fail "back over the view at (600, 300): cursor not drawn there"
fi

app_running || fail "the program ended on its own"
finish
