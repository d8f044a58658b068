#!/usr/bin/env bash
# Builds the scene-document fuzzer with clang and runs it, seeded with the
# built-in scene documents. Usage: tests/fuzz/run_fuzz.sh [runs] (1000000).
# Any crash, leak or undefined behaviour stops it with a non-zero status and
# leaves the input that caused it in build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
runs=${1:-1000000}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "run_fuzz.sh: clang++ is needed for libFuzzer" >&2
    exit 1
fi
CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/res/scenes/*.json "$corpus/"
cd "$build"
./scene_document_fuzz -runs="$runs" -max_len=4096 -dict="$root/tests/fuzz/scene.dict" "$corpus"
