#!/usr/bin/env bash
# A Qt platform plugin that cannot be started, or a session with only
# Wayland in it: status 1 and one clear line instead of an abort. Where only
# WAYLAND_DISPLAY is set, the line says that the program needs X11
# (XWayland). Needs no display.
# Usage: platform_plugin.sh PROGRAM
# shellcheck source=tests/xvfb/xvfb_lib.sh
source "$(dirname "$0")/xvfb_lib.sh"
init_work
APP=$1

# Each row: the environment ("," between settings; "ENV|ARGS" where
# arguments are given too), a pattern the line must match, and what the case
# is.
CASES=(
    "QT_QPA_PLATFORM=wayland,DISPLAY=:0                  \"wayland\"            a plugin that is not there"
    "QT_QPA_PLATFORM=wayland,WAYLAND_DISPLAY=wayland-0   X11[[:space:]]\(XWayland\)  a Wayland-only session asking for Wayland"
    "WAYLAND_DISPLAY=wayland-0                           X11[[:space:]]\(XWayland\)  a Wayland-only session"
)
# Plugins that load but find no screen to use (no DRM device, no frame
# buffer), asked for on the command line or in the environment. Each row:
# the environment, the arguments (":" for none), the plugin named, and what
# the case is.
NO_SCREEN_CASES=(
    ":                      -platform,eglfs    eglfs    -platform eglfs without a screen"
    ":                      -platform,linuxfb  linuxfb  -platform linuxfb without a screen"
    "QT_QPA_PLATFORM=eglfs  :                  eglfs    QT_QPA_PLATFORM=eglfs without a screen"
)
for row in "${NO_SCREEN_CASES[@]}"; do
    read -r envstr argstr plugin label <<<"$row"
    CASES+=("$envstr|$argstr \"$plugin\":[[:space:]]could[[:space:]]not[[:space:]]be[[:space:]]started $label")
done
for row in "${CASES[@]}"; do
    read -r envstr pattern label <<<"$row"
    argstr=":"
    if [[ "$envstr" == *"|"* ]]; then
        argstr=${envstr#*|}
        envstr=${envstr%%|*}
    fi
    settings=() args=()
    [ "$envstr" != ":" ] && IFS=, read -r -a settings <<<"$envstr"
    [ "$argstr" != ":" ] && IFS=, read -r -a args <<<"$argstr"
    status=0
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${settings[@]}" "$APP" \
        "${args[@]}" >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null || status=$?
    before=$FAILURES
    [ "$status" -eq 1 ] || fail "$label: exit status $status, expected 1"
    lines=$(wc -l <"$WORK_DIR/err")
    [ "$lines" -eq 1 ] || fail "$label: $lines lines on stderr, expected 1: $(head -n 5 "$WORK_DIR/err")"
    grep -Eq -- "^shapery-demo: .*$pattern" "$WORK_DIR/err" ||
        fail "$label: '$(head -n 1 "$WORK_DIR/err")' does not match $pattern"
    [ "$FAILURES" -eq "$before" ] && pass "$label: $(head -n 1 "$WORK_DIR/err")"
done
finish
