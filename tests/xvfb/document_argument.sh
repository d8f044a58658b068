#!/usr/bin/env bash
# A document named on the command line: one that can be opened starts the
# demo as usual; one that cannot ends the program with a failure status, a
# line naming it on stderr and, once closed, a message box saying the same,
# before the main window shows.
# Usage: document_argument.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

mkdir "$WORK_DIR/folder"
: >"$WORK_DIR/present.shp"

# Each row: the argument, and what it is.
BAD_CASES=(
    "$WORK_DIR/missing.shp  no such file"
    "$WORK_DIR/folder       a folder"
)
for row in "${BAD_CASES[@]}"; do
    read -r path label <<<"$row"
    app_start "$APP" "$path"
    before=$FAILURES
    # Started from a launcher nobody sees stderr, so on a screen a box says
    # it too, and the program waits for it to be closed.
    WIN=$(timeout 20 xdotool search --sync --onlyvisible --pid "$APP_PID" 2>/dev/null |
        head -n 1) || true
    if [ -z "$WIN" ]; then
        fail "$label: no message box appeared"
    else
        [ "$(window_title)" = ShaperyDemo ] ||
            fail "$label: the box is titled '$(window_title)', expected ShaperyDemo"
        sleep 0.5
        app_running || fail "$label: the program ended before its box was closed"
        focus_window
        keys Return
    fi
    app_wait_exit 20
    [ "$APP_STATUS" -ne 0 ] || fail "$label: exit status 0 for $path"
    if [ "$(wc -l <"$APP_STDERR")" -ne 1 ] || ! grep -qF "$path" "$APP_STDERR"; then
        fail "$label: stderr should be one line naming $path; it is: $(cat "$APP_STDERR")"
    fi
    [ "$APP_STATUS" -eq 2 ] || fail "$label: exit status $APP_STATUS, expected 2"
    [ "$FAILURES" -eq "$before" ] && pass "$label: a box, then status $APP_STATUS, $(cat "$APP_STDERR")"
done

# Qt's own options around it reach Qt and leave the document alone.
start_edges_demo "$APP" -display "$DISPLAY" "$WORK_DIR/present.shp" -style fusion
[ "$(window_title)" = "Edges Demo" ] || fail "with a document the title is '$(window_title)'"
if app_running; then
    pass "an existing document: the demo runs"
else
    fail "an existing document: the program ended"
fi
finish
