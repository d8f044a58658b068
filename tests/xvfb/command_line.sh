#!/usr/bin/env bash
# What the program does before it needs a display: --help and --version work
# without one, and with no display at all it says so in one line. Qt's own
# options are let through to Qt.
# Usage: command_line.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
init_work
APP=$1

# Each row: arguments (":" for none, "," between several), expected exit
# status, where output must appear (stdout or stderr), a pattern the first
# line must match, and what the case is.
CASES=(
    "--help        0 stdout ^Usage:.*shapery-demo            help without a display"
    "-h            0 stdout ^Usage:.*shapery-demo            short help without a display"
    "--version     0 stdout ^shapery-demo[[:space:]]1\.2$    version without a display"
    ":             1 stderr ^shapery-demo:.*                 no display and nothing to do"
    "doc.shp       1 stderr ^shapery-demo:.*                 a document but no display"
    "--no-such     2 stderr ^shapery-demo:[[:space:]]--no-such:[[:space:]]unknown[[:space:]]option$  an unknown option"
    "--device      2 stderr ^shapery-demo:[[:space:]]--device:[[:space:]]needs[[:space:]]a[[:space:]]value$  an option of ours without its value"
    "--help=x      2 stderr ^shapery-demo:[[:space:]]--help:[[:space:]]takes[[:space:]]no[[:space:]]value$  a value to an option that takes none"
    "a.shp,b.shp   2 stderr ^shapery-demo:[[:space:]]b\.shp:[[:space:]]one[[:space:]]FILE[[:space:]]only  two documents"
    # Qt's own options go to Qt, with one dash or two, and its value where it
    # takes one; the program's own options and FILE still work around them.
    "-style,fusion,--version        0 stdout ^shapery-demo[[:space:]]1\.2$  Qt's -style before --version"
    "--style=fusion,-h              0 stdout ^Usage:.*shapery-demo        Qt's --style=NAME before -h"
    "-reverse,-platform,offscreen,--help 0 stdout ^Usage:.*shapery-demo   Qt's -reverse and -platform before --help"
    "-platform,offscreen,missing.shp 2 stderr ^shapery-demo:.*missing\.shp  -platform offscreen reaches Qt: no display needed"
    "-display,:4242,doc.shp         1 stderr ^shapery-demo:.*\":4242\"    -display names the display tried"
    "-platform                      2 stderr ^shapery-demo:[[:space:]]-platform:[[:space:]]needs[[:space:]]a[[:space:]]value$  a Qt option without its value"
    "--,-style                      1 stderr ^shapery-demo:.*display       after -- a Qt option's name is a document"
)

for row in "${CASES[@]}"; do
    read -r argstr want stream pattern label <<<"$row"
    args=()
    if [ "$argstr" != ":" ]; then
        IFS=, read -r -a args <<<"$argstr"
    fi
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" "${args[@]}" \
        >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null || status=$?
    if [ "$stream" = stdout ]; then
        main="$WORK_DIR/out" other="$WORK_DIR/err"
    else
        main="$WORK_DIR/err" other="$WORK_DIR/out"
    fi
    before=$FAILURES
    [ "$status" -eq "$want" ] || fail "$label: exit status $status, expected $want"
    head -n 1 "$main" | grep -Eq -- "$pattern" ||
        fail "$label: first line of $stream is '$(head -n 1 "$main")', expected to match $pattern"
    [ -s "$other" ] && fail "$label: unexpected output on the other stream: $(head -n 3 "$other")"
    # A failure is one line that says what is wrong, not a dump.
    if [ "$stream" = stderr ] && [ "$want" -eq 1 ]; then
        lines=$(wc -l <"$main")
        [ "$lines" -eq 1 ] || fail "$label: $lines lines on stderr, expected 1"
    fi
    [ "$FAILURES" -eq "$before" ] && pass "$label: $(head -n 1 "$main")"
done

# Outside values with control characters in them are echoed escaped, never
# raw. Each row: the environment, the argument, and what the case is.
ESC=$'\e'
HOSTILE_CASES=(
    "DISPLAY=${ESC}[2J:77|a display name"
    "DISPLAY=:0|--bad${ESC}[2J an unknown option"
)
for row in "${HOSTILE_CASES[@]}"; do
    IFS='|' read -r setting label <<<"$row"
    arg=()
    if [[ "$label" == --* ]]; then
        arg=("${label%% *}")
        label=${label#* }
    fi
    status=0
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$setting" "$APP" "${arg[@]}" \
        >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null || status=$?
    if grep -q "$ESC" "$WORK_DIR/err"; then
        fail "$label: raw control characters on stderr: $(od -c "$WORK_DIR/err" | head -n 3)"
    elif ! grep -qF '\x1B[2J' "$WORK_DIR/err"; then
        fail "$label: the value is not shown escaped: $(cat "$WORK_DIR/err")"
    else
        pass "$label: status $status, $(head -n 1 "$WORK_DIR/err")"
    fi
done
# An empty FILE argument names no file: a usage error, not "no document".
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" "" \
    >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null || status=$?
if [ "$status" -eq 2 ] && head -n 1 "$WORK_DIR/err" | grep -q '^shapery-demo: FILE: empty'; then
    pass "an empty FILE argument: status 2, $(head -n 1 "$WORK_DIR/err")"
else
    fail "an empty FILE argument: status $status, stderr: $(cat "$WORK_DIR/err")"
fi
# An empty --device names no device: a usage error, not the simulated one.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" --device "" \
    >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null || status=$?
if [ "$status" -eq 2 ] && head -n 1 "$WORK_DIR/err" | grep -q '^shapery-demo: --device: empty'; then
    pass "an empty --device: status 2, $(head -n 1 "$WORK_DIR/err")"
else
    fail "an empty --device: status $status, stderr: $(cat "$WORK_DIR/err")"
fi

# Qt reads a style sheet or an icon whole, with a blocking open, before any
# window exists: a FIFO or a device is refused before Qt gets to it. Each
# row: the arguments and what the case is.
mkfifo "$WORK_DIR/fifo"
FILE_CASES=(
    "-stylesheet,$WORK_DIR/fifo|a FIFO style sheet"
    "--stylesheet=/dev/zero|an endless style sheet"
    "-qwindowicon,$WORK_DIR/fifo|a FIFO icon"
)
for row in "${FILE_CASES[@]}"; do
    IFS='|' read -r argstr label <<<"$row"
    IFS=, read -r -a args <<<"$argstr"
    status=0
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$APP" "${args[@]}" \
        >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null || status=$?
    if [ "$status" -eq 2 ] && [ "$(wc -l <"$WORK_DIR/err")" -eq 1 ] &&
        grep -q '^shapery-demo: -[a-z]* .*: is not a regular file$' "$WORK_DIR/err"; then
        pass "$label: status 2, $(cat "$WORK_DIR/err")"
    else
        fail "$label: status $status, stderr: $(head -n 3 "$WORK_DIR/err")"
    fi
done

# Started with stdin, stdout and stderr closed, the program puts /dev/null
# on them before anything else can take those numbers (the X connection
# would, and every message would then go into it).
(exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen KES_DEVICE=sim "$APP" \
    <&- >&- 2>&-) &
pid=$!
i=0
# The subshell becomes env, then the program; only then do its streams count.
app_path=$(readlink -f "$APP")
until { [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$app_path" ] &&
    [ -e "/proc/$pid/fd/2" ]; } || ! kill -0 "$pid" 2>/dev/null || [ "$i" -ge 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
streams=""
for fd in 0 1 2; do
    streams+="$fd:$(readlink "/proc/$pid/fd/$fd" 2>/dev/null || true) "
done
{
    kill -s KILL "$pid" || true
    wait "$pid" || true
} 2>/dev/null
if [ "$streams" = "0:/dev/null 1:/dev/null 2:/dev/null " ]; then
    pass "closed standard streams: $streams"
else
    fail "closed standard streams: $streams"
fi
finish
