#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo. Without a display
# the demo runs under a virtual X server and a screenshot is saved instead.
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"

APP=build/dev/app/shapery-demo

if [ -n "${DISPLAY:-}" ]; then
    exec "$APP" "$@"
fi

SHOT=${SHAPERY_SCREENSHOT:-build/shapery-demo.png}
echo "No display: running the demo under Xvfb and saving a screenshot to $SHOT"
./tools/screenshot.sh "$APP" "$SHOT" edges
echo "Saved $SHOT"
