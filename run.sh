#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo. Without a display
# the demo runs under a virtual X server and a screenshot is saved instead.
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"

APP=build/dev/app/shapery-demo
if [ ! -x "$APP" ]; then
    echo "The core libraries are built, but the demo window is not there yet:"
    echo "the application shell has not been written."
    exit 0
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "$APP" "$@"
fi

SHOT=${SHAPERY_SCREENSHOT:-build/shapery-demo.png}
echo "No display: running the demo under Xvfb and saving a screenshot to $SHOT"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" & pid=$!
    for _ in $(seq 1 100); do
        xdotool search --class "Kestrovan Shapery Window" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    import -window root "$2"
    kill "$pid"; wait "$pid" 2>/dev/null || true
' _ "$APP" "$SHOT"
echo "Saved $SHOT"
