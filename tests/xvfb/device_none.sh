#!/usr/bin/env bash
# A force-feedback device that does not initialise ends the program with a
# failure status and one line naming the device, not a silent success.
# Usage: device_none.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

app_start env KES_DEVICE=none "$APP"
app_wait_exit 20
if [ "$APP_STATUS" -eq 1 ]; then
    pass "exit status 1"
else
    fail "exit status $APP_STATUS, expected 1"
fi
# Qt's own advisories about the environment (a missing XDG_RUNTIME_DIR, say)
# are not the program's words; everything else counts.
lines=$(grep -cvE '^(QStandardPaths:|qt\.)' "$APP_STDERR" || true)
if [ "$lines" -eq 1 ] && grep -q '^shapery-demo: .*"none"' "$APP_STDERR"; then
    pass "one line on stderr naming the device: $(cat "$APP_STDERR")"
else
    fail "stderr should be one line naming the device \"none\"; it has $lines:"
    cat "$APP_STDERR" >&2
fi
finish
