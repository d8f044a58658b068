#!/usr/bin/env bash
# A document named on the command line: one that can be opened starts the
# demo as usual; one that cannot (missing, a folder, a FIFO, which must not
# block the start) ends the program with status 2, a line naming it on
# stderr and, once closed, a message box saying the same, before the main
# window shows.
# Usage: document_argument.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

mkdir "$WORK_DIR/folder"
mkfifo "$WORK_DIR/pipe"

# Each row: the argument, and what it is.
BAD_CASES=(
    "$WORK_DIR/missing.shp  no such file"
    "$WORK_DIR/folder       a folder"
    "$WORK_DIR/pipe         a FIFO nobody writes to"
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

# Each an existing document: one with a plain name and Qt's own options
# around it (they reach Qt and leave the document alone), one whose name is
# not UTF-8 (its bytes must reach the file system unchanged).
for name in present.shp $'bad\xff.shp'; do
    : >"$WORK_DIR/$name"
    if [ "$name" = present.shp ]; then
        start_edges_demo "$APP" -display "$DISPLAY" "$WORK_DIR/$name" -style fusion
    else
        start_edges_demo "$APP" "$WORK_DIR/$name"
    fi
    [ "$(window_title)" = "Edges Demo" ] || fail "with a document the title is '$(window_title)'"
    if app_running; then
        pass "an existing document ($(printf '%q' "$name")): the demo runs"
    else
        fail "an existing document ($(printf '%q' "$name")): the program ended: $(cat "$APP_STDERR")"
    fi
    kill "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
done
finish
