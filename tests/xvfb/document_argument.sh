#!/usr/bin/env bash
# A scene document named on the command line: one that reads starts the
# demo showing it; one that cannot be opened (missing, a folder, a FIFO,
# which must not block the start, a file that is not a scene document) ends
# the program with status 2, a line naming it on stderr and, once closed, a
# message box saying the same, before the main window shows.
# Usage: document_argument.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

mkdir "$WORK_DIR/folder"
mkfifo "$WORK_DIR/pipe"
echo "plain text" >"$WORK_DIR/notes.txt"

# Each row: the argument, and what it is.
BAD_CASES=(
    "$WORK_DIR/missing.shp  no such file"
    "$WORK_DIR/folder       a folder"
    "$WORK_DIR/pipe         a FIFO nobody writes to"
    "$WORK_DIR/notes.txt    not a scene document"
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

grep -q '^shapery-demo: .*/notes\.txt: line 1, column [0-9]*: ' "$APP_STDERR" ||
    fail "a file that is not a scene document: the line does not say where: $(cat "$APP_STDERR")"

# Each a scene document (the Edges scene under another title, so that the
# picture start_edges_demo waits for shows): one with a plain name and Qt's
# own options around it (they reach Qt and leave the document alone), one
# whose name is not UTF-8 (its bytes must reach the file system unchanged).
EDGES="$(dirname "$0")/../../res/scenes/edges.json"
for name in present.json $'bad\xff.json'; do
    sed 's/"Edges Demo"/"Edges From A File"/' "$EDGES" >"$WORK_DIR/$name"
    if [ "$name" = present.json ]; then
        start_edges_demo "$APP" -display "$DISPLAY" "$WORK_DIR/$name" -style fusion
    else
        start_edges_demo "$APP" "$WORK_DIR/$name"
    fi
    [ "$(window_title)" = "Edges From A File" ] || fail "with a document the title is '$(window_title)'"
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
