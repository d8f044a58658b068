#!/usr/bin/env bash
# Runs the demo under a virtual X server and saves a screenshot of its
# window. Usage: tools/screenshot.sh BINARY OUTPUT.png [edges|textures|materials] [overlay]
# With "overlay" the force overlay is turned on and the pointer is pressed
# into the big red disc of the Edges scene, from the lower right, or, in the
# Materials scene, held within the magnet's reach, right of its centre.
set -euo pipefail

BIN=$1
OUT=$2
SCENE=${3:-edges}
MODE=${4:-plain}

xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -s -- "$BIN" "$OUT" "$SCENE" "$MODE" <<'INNER'
set -euo pipefail
BIN=$1 OUT=$2 SCENE=$3 MODE=$4
"$BIN" & pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
WIN=""
for _ in $(seq 1 100); do
    WIN=$(xdotool search --class "Kestrovan Shapery Window" 2>/dev/null | head -n1 || true)
    [ -n "$WIN" ] && break
    sleep 0.1
done
if [ -z "$WIN" ]; then
    echo "screenshot: the demo window did not appear" >&2
    exit 1
fi
sleep 0.5
if [ "$SCENE" = textures ] || [ "$SCENE" = materials ]; then
    xdotool windowfocus --sync "$WIN"
    xdotool key alt+v
    sleep 0.3
    if [ "$SCENE" = textures ]; then
        xdotool key Down Return
    else
        xdotool key Down Down Return
    fi
    sleep 0.5
fi
if [ "$MODE" = overlay ] && [ "$SCENE" = materials ]; then
    xdotool windowfocus --sync "$WIN"
    xdotool key alt+v
    sleep 0.3
    xdotool key o
    sleep 0.3
    # The view starts below the menu bar and the toolbar band; the magnet's
    # centre is at view (680, 115).
    xdotool mousemove --window "$WIN" 705 184
    sleep 2
elif [ "$MODE" = overlay ]; then
    xdotool windowfocus --sync "$WIN"
    xdotool key alt+v
    sleep 0.3
    xdotool key o
    sleep 0.3
    # From outside the big red disc, 17 pixels deep into it from the lower
    # right, the face the wall then holds; the forces ramp in over the first
    # 1.5 s and the servo rate needs a moment to be measured.
    xdotool mousemove --window "$WIN" 440 330
    sleep 0.3
    xdotool mousemove --window "$WIN" 415 295
    sleep 2
else
    # A pointer outside every shape shows the drawn cursor where it is, not
    # clipped to an edge: this window point is white in both scenes, between
    # the Edges discs and box and between the Textures boxes, well clear of
    # each.
    xdotool mousemove --window "$WIN" 520 370
    sleep 0.5
fi
import -window "$WIN" "$OUT"
INNER
if [ ! -s "$OUT" ]; then
    echo "screenshot: no picture was saved to $OUT" >&2
    exit 1
fi
