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
    "--no-such     2 stderr ^shapery-demo:.*no-such          an unknown option"
    "a.shp,b.shp   2 stderr ^shapery-demo:                   two documents"
    # Qt's own options go to Qt, with one dash or two, and its value where it
    # takes one; the program's own options and FILE still work around them.
    "-style,fusion,--version        0 stdout ^shapery-demo[[:space:]]1\.2$  Qt's -style before --version"
    "--style=fusion,-h              0 stdout ^Usage:.*shapery-demo        Qt's --style=NAME before -h"
    "-reverse,-platform,offscreen,--help 0 stdout ^Usage:.*shapery-demo   Qt's -reverse and -platform before --help"
    "-platform,offscreen,missing.shp 2 stderr ^shapery-demo:.*missing\.shp  -platform offscreen reaches Qt: no display needed"
    "-display,:4242,doc.shp         1 stderr ^shapery-demo:.*\":4242\"    -display names the display tried"
    "-platform                      2 stderr ^shapery-demo:.*-platform.*value  a Qt option without its value"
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
if [ "$status" -eq 2 ] && [ "$(wc -l <"$WORK_DIR/err")" -eq 1 ] &&
    grep -q '^shapery-demo: .*empty' "$WORK_DIR/err"; then
    pass "an empty FILE argument: status 2, $(cat "$WORK_DIR/err")"
else
    fail "an empty FILE argument: status $status, stderr: $(cat "$WORK_DIR/err")"
fi
finish
