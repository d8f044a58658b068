#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the CI
# build (warnings as errors) and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh

PRESETS=(ci asan)
if [ -n "${SHAPERY_PRESETS:-}" ]; then
    read -r -a PRESETS <<<"$SHAPERY_PRESETS"
fi

for preset in "${PRESETS[@]}"; do
    echo "=== $preset: configure and build"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    echo "=== $preset: test"
    ctest --preset "$preset" -j "$(nproc)"
done
