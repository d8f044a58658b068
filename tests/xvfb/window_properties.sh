#!/usr/bin/env bash
# The main window as the X server sees it: place, size, class and title.
# Usage: window_properties.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

start_edges_demo "$APP"

geometry="$WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
if [ "$geometry" = "112,84 800x650" ]; then
    pass "window at 112,84, 800x650"
else
    fail "window geometry is $geometry, expected 112,84 800x650"
fi

# WM_CLASS is the instance string, then the class string.
wm_class=$(xprop -id "$WIN" WM_CLASS)
class=$(sed -n 's/^WM_CLASS([^)]*) = "[^"]*", "\(.*\)"$/\1/p' <<<"$wm_class")
if [ "$class" = "Kestrovan Shapery Window" ]; then
    pass "WM_CLASS class"
else
    fail "WM_CLASS is '$wm_class', expected the class \"Kestrovan Shapery Window\""
fi

for prop in _NET_WM_NAME WM_NAME; do
    value=$(xprop -id "$WIN" "$prop" | sed -n 's/^[A-Z_]*([^)]*) = "\(.*\)"$/\1/p')
    if [ "$value" = "Edges Demo" ]; then
        pass "$prop is \"Edges Demo\""
    else
        fail "$prop is '$value', expected \"Edges Demo\""
    fi
done

# The view's white area starts right below the menu bar and the toolbar band.
echo "menu bar height: $((VIEW_Y - WIN_Y - TOOLBAR_BAND))"

app_running || fail "the program ended on its own"
finish
