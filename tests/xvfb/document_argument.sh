#!/usr/bin/env bash
# A document named on the command line: one that can be opened starts the
# demo as usual; one that cannot (missing, a folder, a FIFO, which must not
# block the start) ends the program with status 2 and a message naming it,
# before any window shows.
# Usage: document_argument.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

mkdir "$WORK_DIR/folder"
mkfifo "$WORK_DIR/pipe"
: >"$WORK_DIR/present.shp"

# Each row: the argument, and what it is.
BAD_CASES=(
    "$WORK_DIR/missing.shp  no such file"
    "$WORK_DIR/folder       a folder"
    "$WORK_DIR/pipe         a FIFO nobody writes to"
)
for row in "${BAD_CASES[@]}"; do
    read -r path label <<<"$row"
    app_start "$APP" "$path"
    app_wait_exit 20
    before=$FAILURES
    [ "$APP_STATUS" -eq 2 ] || fail "$label: exit status $APP_STATUS for $path, expected 2"
    if [ "$(wc -l <"$APP_STDERR")" -ne 1 ] || ! grep -qF "$path" "$APP_STDERR"; then
        fail "$label: stderr should be one line naming $path; it is: $(cat "$APP_STDERR")"
    fi
    [ "$FAILURES" -eq "$before" ] && pass "$label: status $APP_STATUS, $(cat "$APP_STDERR")"
done

start_edges_demo "$APP" "$WORK_DIR/present.shp"
[ "$(window_title)" = "Edges Demo" ] || fail "with a document the title is '$(window_title)'"
if app_running; then
    pass "an existing document: the demo runs"
else
    fail "an existing document: the program ended"
fi
finish
