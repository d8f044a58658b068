#!/usr/bin/env bash
# The scene, clipping and force commands, reached through the menus with the
# keyboard alone, as a user without a mouse would.
# Usage: menu_commands.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# Items are chosen by their text (choose, in xvfb_lib.sh), so the script
# holds however the menus grow.

# Keeps the pointer off the window while menus are used, so no drawn cursor
# gets into a reference picture.
pointer_away() {
    xdotool mousemove 1010 760
}

start_edges_demo "$APP"
focus_window
SHOT="$WORK_DIR/shot.ppm"
REF="$WORK_DIR/ref.ppm"
screenshot "$REF"
EDGES_BAR=$(toolbar_sum "$REF")

# --- Show Textures Demo
choose View "Show Textures Demo"
if wait_for_title "Textures Demo"; then
    pass "View > Show Textures Demo sets the title"
else
    fail "after View > Show Textures Demo the title is '$(window_title)'"
fi
if wait_for_view_pixel 200 200 0,0,255 "$REF"; then
    pass "the Textures scene's blue disc is shown"
else
    fail "the Textures scene is not shown (no blue disc at view (200, 200))"
fi
wait_for_view_pixel 700 100 255,255,255 "$REF" ||
    fail "the Edges scene's green disc is still shown over the Textures scene"
# The Textures scene turns Cursor Clipping off: the cursor sits at the
# pointer, inside the blue disc.
move_view 210 190
if wait_for_disc "$SHOT" "$REF" 210 190; then
    check_view_pixel "$SHOT" 210 190 255,255,0 "cursor over the blue disc"
    pass "Textures scene: no clipping, cursor at the pointer"
else
    fail "Textures scene: cursor not drawn at the pointer (210, 190)"
fi
pointer_away

# --- Forces: each level is taken up and shown on the toolbar; the title is
# set again and the picture is left as it is.
screenshot "$SHOT"
BEFORE_BAR=$(toolbar_sum "$SHOT")
choose Forces Off
if wait_for_toolbar "$SHOT" "$BEFORE_BAR" changed; then
    pass "Forces > Off is shown on the toolbar"
else
    fail "Forces > Off changed nothing on the toolbar"
fi
OFF_BAR=$(toolbar_sum "$SHOT")
choose Forces Medium
wait_for_toolbar "$SHOT" "$OFF_BAR" changed || fail "Forces > Medium changed nothing on the toolbar"
choose Forces Maximum
if wait_for_toolbar "$SHOT" "$BEFORE_BAR" same; then
    pass "Forces > Maximum brings the toolbar back"
else
    fail "after Forces > Maximum the toolbar differs from its first state"
fi
[ "$(window_title)" = "Textures Demo" ] ||
    fail "after the force changes the title is '$(window_title)', expected \"Textures Demo\""
check_view_pixel "$SHOT" 200 200 0,0,255 "after the force changes"
app_running || die "the program ended after the force changes"

# --- Show Edges Demo: back to the first picture, clipping on again.
choose View "Show Edges Demo"
if wait_for_title "Edges Demo"; then
    pass "View > Show Edges Demo sets the title"
else
    fail "after View > Show Edges Demo the title is '$(window_title)'"
fi
wait_for_view_pixel 650 115 0,255,0 "$REF" || fail "the Edges scene is not shown again"
check_view_pixel "$REF" 200 200 255,255,255 "the Textures disc is gone"
wait_for_toolbar "$SHOT" "$EDGES_BAR" same ||
    fail "back in the Edges scene the toolbar differs from its first state"
screenshot "$REF"

move_view 410 470
wait_for_disc "$SHOT" "$REF" 400 470 ||
    fail "Edges scene again: clipping is not back on (box point (410, 470))"

# --- Cursor Clipping off, then on again.
choose View "Cursor Clipping"
move_view 430 460
if wait_for_disc "$SHOT" "$REF" 430 460; then
    pass "View > Cursor Clipping turns clipping off"
else
    fail "with Cursor Clipping toggled off the cursor is not at the pointer (430, 460)"
fi
choose View "Cursor Clipping"
move_view 560 430
if wait_for_disc "$SHOT" "$REF" 560 400; then
    pass "View > Cursor Clipping turns clipping on again"
else
    fail "with Cursor Clipping toggled on again the cursor is not on the box edge (560, 400)"
fi

app_running || fail "the program ended on its own"
finish
