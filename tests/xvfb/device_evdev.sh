#!/usr/bin/env bash
# The force-feedback joystick from the outside: --list-devices needs no
# display and says when there is nothing to list; a joystick path that does
# not exist ends the program with status 1 and one line naming the path,
# whether it comes from KES_DEVICE or from --device, which wins.
# Usage: device_evdev.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
APP=$1

xvfb_enter "$@"

# Listing must not need a display: take it away.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" --list-devices \
    >"$WORK_DIR/list.out" 2>"$WORK_DIR/list.err" </dev/null || status=$?
if [ "$status" -eq 0 ]; then
    pass "--list-devices without a display: exit status 0"
else
    fail "--list-devices without a display: exit status $status, expected 0"
fi
if [ -d /dev/input ] && ls /dev/input/event* >/dev/null 2>&1; then
    # A machine with devices lists each with a verdict.
    if grep -q '^  suitable: ' "$WORK_DIR/list.out"; then
        pass "--list-devices gives each device a verdict"
    else
        fail "--list-devices printed: $(cat "$WORK_DIR/list.out")"
    fi
elif grep -qx 'No input event devices found under /dev/input.' "$WORK_DIR/list.out"; then
    pass "--list-devices says there are no devices"
else
    fail "--list-devices should say there are no devices; it printed: $(cat "$WORK_DIR/list.out")"
fi
if [ -s "$WORK_DIR/list.err" ]; then
    fail "--list-devices wrote to stderr: $(cat "$WORK_DIR/list.err")"
fi

# One line on stderr naming the path, status 1. Qt's own advisories about
# the environment are not the program's words.
expect_missing_path() {
    local label=$1 path=$2
    shift 2
    app_start "$@"
    app_wait_exit 20
    if [ "$APP_STATUS" -eq 1 ]; then
        pass "$label: exit status 1"
    else
        fail "$label: exit status $APP_STATUS, expected 1"
    fi
    local lines
    lines=$(grep -cvE '^(QStandardPaths:|qt\.)' "$APP_STDERR" || true)
    if [ "$lines" -eq 1 ] && grep -qF "$path: no such device" "$APP_STDERR"; then
        pass "$label: $(cat "$APP_STDERR")"
    else
        fail "$label: stderr should be one line naming $path; it has $lines:"
        cat "$APP_STDERR" >&2
    fi
}

expect_missing_path "KES_DEVICE=evdev:/no/such" /no/such env KES_DEVICE=evdev:/no/such "$APP"
expect_missing_path "--device over KES_DEVICE" /no/other \
    env KES_DEVICE=sim "$APP" --device evdev:/no/other
# A path that is not UTF-8 reaches the device under its own bytes, from the
# command line as from the environment; the message shows them escaped.
expect_missing_path "a non-UTF-8 path in KES_DEVICE" '/no/such-\xFF' \
    env KES_DEVICE=$'evdev:/no/such-\xff' "$APP"
expect_missing_path "a non-UTF-8 path in --device" '/no/such-\xFF' \
    "$APP" --device $'evdev:/no/such-\xff'
finish
