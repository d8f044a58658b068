#!/usr/bin/env bash
# shapery-forcemap: --help succeeds, a bad command line fails with the usage,
# and a picture is written with neither a display nor a chosen Qt platform.
set -u
TOOL=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$TOOL" --help 2>"$WORK/err"); status=$?
[ "$status" -eq 0 ] || fail "--help exits with $status"
grep -q '^usage: shapery-forcemap --scene edges|textures' <<<"$out" || fail "--help prints no usage: $out"
[ -s "$WORK/err" ] && fail "--help writes to stderr: $(cat "$WORK/err")"

for args in "" "--scene" "--scene waves --force max --out $WORK/x.png" \
    "--scene edges --force loud --out $WORK/x.png" "--scene edges --force max"; do
    # shellcheck disable=SC2086
    "$TOOL" $args >/dev/null 2>"$WORK/err"; status=$?
    [ "$status" -eq 2 ] || fail "'$args' exits with $status, expected 2"
    grep -q '^usage:' "$WORK/err" || fail "'$args' gives no usage on stderr"
done
[ -e "$WORK/x.png" ] && fail "a refused command line wrote a file"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$TOOL" --scene textures --force weak --out "$WORK/map.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "drawing without a display exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/map.png" 2>/dev/null)" in
PNG\ image\ data,\ 800\ x\ 680*) ;;
*) fail "the picture is not an 800 x 680 PNG: $(file -b "$WORK/map.png" 2>&1)" ;;
esac

"$TOOL" --scene edges --force max --out "$WORK/no/such/dir/map.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 1 ] || fail "an unwritable output exits with $status, expected 1"
grep -q 'cannot write' "$WORK/err" || fail "an unwritable output gives no message"

# The suffix names the format; a name whose suffix names none is refused
# before anything is written, and a file of that name keeps its contents.
"$TOOL" --scene edges --force min --out "$WORK/map.bmp" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "writing a .bmp exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/map.bmp" 2>/dev/null)" in
*bitmap*800\ x\ 680*) ;;
*) fail "map.bmp is not an 800 x 680 bitmap: $(file -b "$WORK/map.bmp" 2>&1)" ;;
esac
for name in keep.xyz keep; do
    echo "precious" >"$WORK/$name"
    "$TOOL" --scene edges --force max --out "$WORK/$name" 2>"$WORK/err"; status=$?
    [ "$status" -eq 1 ] || fail "--out $name exits with $status, expected 1"
    grep -q "cannot write .*$name: its suffix names no image format" "$WORK/err" ||
        fail "--out $name gives no reason: $(cat "$WORK/err")"
    [ "$(cat "$WORK/$name")" = precious ] || fail "--out $name changed the file that was there"
done

[ "$failures" -eq 0 ] && echo "PASS" || exit 1
