#!/usr/bin/env bash
# The X server going away under the running program: the forces stop (the
# trace's last word is zero force), and the program ends with status 1 and
# one line of its own, not a crash on the way out.
# Usage: x_server_loss.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_enter "$@"
APP=$1

# A second server of this script's own, to be killed under the program:
# killing the one xvfb-run started would make xvfb-run itself fail.
# The server picks a free display itself and writes its number once it is
# ready, so that no other test can take the same one in between.
Xvfb -displayfd 3 -screen 0 "$XVFB_SCREEN" -nolisten tcp -noreset 3>"$WORK_DIR/display" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; cleanup' EXIT
i=0
until [ -s "$WORK_DIR/display" ]; do
    [ "$i" -ge 100 ] && die "the second X server did not start"
    sleep 0.1
    i=$((i + 1))
done
DISPLAY=":$(head -n 1 "$WORK_DIR/display")"
export DISPLAY

start_edges_demo env KES_TRACE=1 "$APP"
move_view 700 115 # on the green disc's wall: a strong force
wait_trace '\|F\|=[1-9]' || die "no force in the trace over the green disc"

kill "$server"
wait "$server" 2>/dev/null || true
app_wait_exit 20
if [ "$APP_STATUS" -eq 1 ]; then
    pass "exit status 1"
else
    fail "exit status $APP_STATUS, expected 1"
fi
others=$(grep -vE '^(kesforce: |QStandardPaths:|qt\.)' "$APP_STDERR" || true)
if [ "$(printf '%s' "$others" | grep -c .)" -eq 1 ] && grep -q '^shapery-demo: ' <<<"$others"; then
    pass "one line of its own: $others"
else
    fail "expected one shapery-demo line besides the trace; got: $others"
fi
last=$(grep '^kesforce: ' "$APP_STDERR" | tail -n 1)
if grep -qE '\|F\|=0( |$)' <<<"$last"; then
    pass "the forces stopped: $last"
else
    fail "the last trace line is not zero force: $last"
fi
finish
