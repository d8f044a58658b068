#!/usr/bin/env bash
# shapery-forcemap: --help succeeds, a bad command line fails saying what was
# wrong, and a picture is written with neither a display nor a chosen Qt
# platform.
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

# A refused command line says in one line what was wrong, then where the
# usage is; it writes nothing. Each row: the arguments ("," between them), a
# pattern for the first line of stderr, and what the case is.
CASES=(
    "|--scene: missing|nothing given"
    "--scene|--scene: needs a value|an option without its value"
    "--scene,waves,--force,max,--out,$WORK/x.png|--scene \"waves\": unknown scene \\(known: edges, textures, materials\\)|an unknown scene"
    "--scene=edges,--force,loud,--out,$WORK/x.png|--force \"loud\": unknown force level \\(known: off, min, weak, medium, max\\)|an unknown force level"
    "--scene,edges,--force,max|--out: missing|no output"
    "--scene,edges,--scene=textures,--force,max,--out,$WORK/x.png|--scene: given more than once|a repeated option"
    "--scene,edges,--force=max,--force=max,--out,$WORK/x.png|--force: given more than once|a repeated option, both with ="
    "--scene,edges,--force,max,--out,$WORK/x.png,--size,3|--size: unknown option|an unknown option"
    "--scene,edges,--force,max,--out,$WORK/x.xyz|--out .*x\\.xyz: unknown picture format \"xyz\" \\(known: .*png|an unknown picture format"
    "--scene,edges,--force,max,--out,$WORK/x.gif|--out .*x\\.gif: pictures cannot be written as \"gif\" \\(known: .*png|a format Qt reads but cannot write"
    "--scene,edges,--force,max,--out=|--out: the FILE is empty|an empty output name"
    "--scene,edges,--scene-file,$WORK/x.json,--force,max,--out,$WORK/x.png|--scene-file: --scene and --scene-file name the scene both|a built-in scene and a document"
    "--scene-file=,--force,max,--out,$WORK/x.png|--scene-file: the DOCUMENT is empty|an empty document name"
)
for row in "${CASES[@]}"; do
    IFS='|' read -r argstr pattern label <<<"$row"
    args=()
    [ -n "$argstr" ] && IFS=, read -r -a args <<<"$argstr"
    "$TOOL" "${args[@]}" >/dev/null 2>"$WORK/err"; status=$?
    [ "$status" -eq 2 ] || fail "$label: exits with $status, expected 2"
    # Qt's own advisory about the environment is not the tool's word.
    first=$(grep -v '^QStandardPaths:' "$WORK/err" | head -n 1)
    grep -Eq -- "^shapery-forcemap: $pattern" <<<"$first" ||
        fail "$label: first line '$first' does not match $pattern"
    [ "$(grep -cv '^QStandardPaths:' "$WORK/err")" -eq 2 ] || fail "$label: not two lines: $(cat "$WORK/err")"
done
[ -e "$WORK/x.png" ] && fail "a refused command line wrote a file"
[ -e "$WORK/x.xyz" ] && fail "an unknown format wrote a file"
[ -e "$WORK/x.gif" ] && fail "a format that cannot be written wrote a file"

# --opt=value works as --opt value does.
"$TOOL" --scene=edges --force=off --out="$WORK/eq.png" 2>"$WORK/err" ||
    fail "--opt=value: $(cat "$WORK/err")"
[ -s "$WORK/eq.png" ] || fail "--opt=value wrote no picture"

# An output name that is not UTF-8 is written under its own bytes, and the
# messages show the control characters in a name escaped, never raw.
bad=$(printf 'map-\xff\xfe.png')
"$TOOL" --scene edges --force max --out "$WORK/$bad" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "a non-UTF-8 output name exits with $status: $(cat "$WORK/err")"
[ -s "$WORK/$bad" ] || fail "a non-UTF-8 output name is not written under its bytes: $(ls "$WORK")"
ESC=$'\e' BEL=$'\a'
"$TOOL" --scene edges --force max --out "$WORK/no${ESC}[2J${BEL}/map.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 1 ] || fail "an output in a missing folder exits with $status, expected 1"
if grep -q "[$ESC$BEL]" "$WORK/err"; then
    fail "raw control characters on stderr: $(od -c "$WORK/err" | head -n 3)"
elif ! grep -qF 'no\x1B[2J\x07/map.png: cannot write' "$WORK/err"; then
    fail "the output name is not shown escaped: $(cat "$WORK/err")"
fi

# Started with its standard streams closed, it puts /dev/null on them before
# anything else can take those numbers. The picture goes into a FIFO, so
# that the tool waits there, with everything it opened still open, until the
# test reads it.
mkfifo "$WORK/fifo"
(exec "$TOOL" --scene edges --force max --out "$WORK/fifo" <&- >&- 2>&-) &
pid=$!
i=0
until [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = wait_for_partner ] ||
    ! kill -0 "$pid" 2>/dev/null || [ "$i" -ge 300 ]; do
    sleep 0.1
    i=$((i + 1))
done
streams=""
for fd in 0 1 2; do
    streams+="$fd:$(readlink "/proc/$pid/fd/$fd" 2>/dev/null) "
done
cat "$WORK/fifo" >"$WORK/closed.png"
wait "$pid"; status=$?
[ "$streams" = "0:/dev/null 1:/dev/null 2:/dev/null " ] ||
    fail "closed standard streams: $streams"
[ "$status" -eq 0 ] || fail "closed standard streams: exit status $status"
case "$(file -b "$WORK/closed.png" 2>/dev/null)" in
PNG\ image\ data,\ 800\ x\ 680*) ;;
*) fail "closed standard streams: not an 800 x 680 PNG: $(file -b "$WORK/closed.png" 2>&1)" ;;
esac

# A platform plugin that cannot start (X11 with no display) gives one line
# and status 1, not an abort.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    "$TOOL" --scene edges --force max --out "$WORK/xcb.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 1 ] || fail "xcb without a display exits with $status, expected 1"
[ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q '^shapery-forcemap: Qt platform plugin "xcb": could not be started' "$WORK/err" ||
    fail "xcb without a display: $(cat "$WORK/err")"
[ -e "$WORK/xcb.png" ] && fail "xcb without a display wrote a file"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$TOOL" --scene textures --force weak --out "$WORK/map.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "drawing without a display exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/map.png" 2>/dev/null)" in
PNG\ image\ data,\ 800\ x\ 680*) ;;
*) fail "the picture is not an 800 x 680 PNG: $(file -b "$WORK/map.png" 2>&1)" ;;
esac

"$TOOL" --scene edges --force max --out "$WORK/no/such/dir/map.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 1 ] || fail "an unwritable output exits with $status, expected 1"
grep -q '^shapery-forcemap: .*/no/such/dir/map.png: cannot write (No such file or directory)$' "$WORK/err" ||
    fail "an unwritable output gives no reason: $(cat "$WORK/err")"

# The suffix names the format, and a name without one gets PNG; a suffix
# that names no format Qt writes is refused before anything is written, and
# a file of that name keeps its contents.
"$TOOL" --scene edges --force min --out "$WORK/map.bmp" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "writing a .bmp exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/map.bmp" 2>/dev/null)" in
*bitmap*800\ x\ 680*) ;;
*) fail "map.bmp is not an 800 x 680 bitmap: $(file -b "$WORK/map.bmp" 2>&1)" ;;
esac
echo "precious" >"$WORK/keep.xyz"
"$TOOL" --scene edges --force max --out "$WORK/keep.xyz" 2>"$WORK/err"; status=$?
[ "$status" -eq 2 ] || fail "--out keep.xyz exits with $status, expected 2"
grep -q 'keep\.xyz: unknown picture format "xyz"' "$WORK/err" ||
    fail "--out keep.xyz gives no reason: $(cat "$WORK/err")"
[ "$(cat "$WORK/keep.xyz")" = precious ] || fail "--out keep.xyz changed the file that was there"
"$TOOL" --scene edges --force max --out "$WORK/plain" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "--out without a suffix exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/plain" 2>/dev/null)" in
*PNG*800\ x\ 680*) ;;
*) fail "--out without a suffix is not an 800 x 680 PNG: $(file -b "$WORK/plain" 2>&1)" ;;
esac

# --scene-file draws a scene document; a document that cannot be read is
# named with the reason in one line, status 2, and nothing is written. A
# FIFO is refused without waiting for a writer.
EXAMPLES="$(dirname "$0")/../../examples"
"$TOOL" --scene-file "$EXAMPLES/maze.json" --force max --out "$WORK/doc.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "--scene-file with an example exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/doc.png" 2>/dev/null)" in
PNG\ image\ data,\ 800\ x\ 680*) ;;
*) fail "--scene-file: not an 800 x 680 PNG: $(file -b "$WORK/doc.png" 2>&1)" ;;
esac
cmp -s "$WORK/doc.png" "$WORK/map.png" && fail "--scene-file drew the same picture as --scene textures"
printf '{"format": "shapery-scene",\n  "version": 1,\n  oops}\n' >"$WORK/broken.json"
printf '{"format": "shapery-scene", "version": 2, "title": "t", "shapes": []}\n' >"$WORK/newer.json"
mkfifo "$WORK/doc-fifo"
# Each row: the document, a pattern for the one line on stderr, and what the case is.
DOC_CASES=(
    "$WORK/broken.json|broken\\.json: line 3, column [0-9]+: |a syntax error"
    "$WORK/newer.json|newer\\.json: .*made by a newer Shapery|a later version"
    "$WORK/none.json|none\\.json: no such file\$|a missing file"
    "$WORK|[^ ]*: is a folder, not a document\$|a folder"
    "$WORK/doc-fifo|doc-fifo: is not a regular file\$|a FIFO"
)
for row in "${DOC_CASES[@]}"; do
    IFS='|' read -r doc pattern label <<<"$row"
    timeout 20 "$TOOL" --scene-file "$doc" --force max --out "$WORK/bad.png" >/dev/null 2>"$WORK/err"; status=$?
    [ "$status" -eq 2 ] || fail "--scene-file, $label: exits with $status, expected 2"
    lines=$(grep -v '^QStandardPaths:' "$WORK/err")
    [ "$(wc -l <<<"$lines")" -eq 1 ] && grep -Eq -- "^shapery-forcemap: .*$pattern" <<<"$lines" ||
        fail "--scene-file, $label: stderr '$lines' does not match $pattern"
done
[ -e "$WORK/bad.png" ] && fail "a refused document wrote a picture"

[ "$failures" -eq 0 ] && echo "PASS" || exit 1
