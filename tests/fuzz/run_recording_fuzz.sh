#!/usr/bin/env bash
# Builds the recording-reader fuzzer with clang and runs it, seeded with a
# small recording. Usage: tests/fuzz/run_recording_fuzz.sh [runs] (1000000).
# Any crash, leak or undefined behaviour stops it with a non-zero status and
# leaves the input that caused it in build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
runs=${1:-1000000}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "run_recording_fuzz.sh: clang++ is needed for libFuzzer" >&2
    exit 1
fi
CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target recording_fuzz
corpus="$build/recording-corpus"
mkdir -p "$corpus"
cp "$root/tests/fuzz/recording_seed.csv" "$corpus/"
cd "$build"
./recording_fuzz -runs="$runs" -max_len=4096 -dict="$root/tests/fuzz/recording.dict" "$corpus"
