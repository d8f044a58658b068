#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ file is not formatted as the
# root .clang-format asks. Usage: clang_format.sh CLANG_FORMAT (run from the
# source tree's root).
set -euo pipefail
FORMAT=$1
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # A source tree outside git (an unpacked archive): nothing to list.
    echo "not a git checkout; style check skipped"
    exit 0
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
bad=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! "$FORMAT" --dry-run --Werror "$f" >/dev/null 2>&1; then
        bad+=("$f")
    fi
done
if [ "${#bad[@]}" -gt 0 ]; then
    echo "not formatted as .clang-format asks (run clang-format -i on them):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "${#files[@]} files in the house style"
