#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the CI
# build (warnings as errors), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the toolkit-free tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh

PRESETS=(ci asan tsan)
if [ -n "${SHAPERY_PRESETS:-}" ]; then
    read -r -a PRESETS <<<"$SHAPERY_PRESETS"
fi

for preset in "${PRESETS[@]}"; do
    echo "=== $preset: configure and build"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    echo "=== $preset: test"
    # The source-format check and the package build look at files, not at
    # running code: once, in the ci build, is enough.
    skip=()
    if [ "$preset" != ci ] && [[ " ${PRESETS[*]} " == *" ci "* ]]; then
        skip=(-LE "^(style|packaging)$")
    fi
    if [ "$preset" = tsan ] && setarch "$(uname -m)" -R true 2>/dev/null; then
        # ThreadSanitizer fails with "unexpected memory mapping" on kernels
        # whose address-space randomisation overlaps its shadow memory.
        setarch "$(uname -m)" -R ctest --preset "$preset" -j "$(nproc)" "${skip[@]}"
    else
        ctest --preset "$preset" -j "$(nproc)" "${skip[@]}"
    fi
done
