#!/usr/bin/env bash
# shapery-forcemap --plot: the force picture's three panels and the path
# picture for a known recording, read back pixel by pixel; a recording that
# cannot be read gives the record reader's one line and status 2; options
# that do not go with --plot are refused.
# Usage: forcemap_plot.sh TOOL
set -u
TOOL=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
CONVERT=convert
[ -x /usr/bin/convert ] && CONVERT=/usr/bin/convert

# rgb FILE X Y: "r g b" of one pixel.
rgb() {
    "$CONVERT" "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
        awk '!/^#/ { c = $2; gsub(/[()]/, "", c); split(c, v, ","); print v[1] + 0, v[2] + 0, v[3] + 0 }'
}
# expect FILE X Y LABEL AWK-CONDITION-ON-r,g,b [ROWS]: some pixel of column
# X within ROWS (default 0) rows of Y meets the condition.
expect() {
    local file=$1 x=$2 y=$3 label=$4 cond=$5 rows=${6:-0} dy got
    for ((dy = -rows; dy <= rows; dy++)); do
        got=$(rgb "$file" "$x" $((y + dy)))
        if awk -v c="$got" "BEGIN { split(c, v, \" \"); r = v[1]; g = v[2]; b = v[3]; exit !($cond) }"; then
            return 0
        fi
    done
    fail "$label: ($x, $y) is $(rgb "$file" "$x" "$y"), not $cond"
}

# A known recording: 2 s of the Edges scene, the view's corner at the
# screen's (origin 0 -50: the client corner is 50 pixels above the view);
# the probe runs along view row 300 from x 100 to 700. The first second
# fx is +7500, then 0; fy is -2500 throughout (clear of the grid lines at
# half force).
{
    printf '# shapery force recording\n# version: test\n# device: sim\n# output_rate_hz: 1000\n'
    printf '# output_deadband: 0\n# may_rest: 1\n# scene: edges\n# force_level: 100\n'
    printf '# origin: 0 -50\n# effects_running: 1\n# snapshot: 0\n'
    printf '# start: 2026-01-01T00:00:00.000000Z\n# clock_origin_ns: 0\n'
    echo 't_ms,kind,pointer,report_ms,probe_x,probe_y,vel_x,vel_y,proxy_x,proxy_y,force_x,force_y,output,out_dir,out_level,state,shown,snapshot,event,value'
    for ((ms = 0; ms <= 2000; ms += 10)); do
        fx=0
        [ "$ms" -lt 1000 ] && fx=7500
        echo "$ms.000000,tick,1,,$((100 + ms * 600 / 2000)),300,0,0,,,$fx,-2500,direct,,,ticking,1,0,,"
    done
    echo '# end: 201 ticks written, 0 dropped'
} >"$WORK/known.csv"

"$TOOL" --plot "$WORK/known.csv" --out "$WORK/plot.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "--plot exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/plot.png" 2>/dev/null)" in
PNG\ image\ data,\ 800\ x\ 600*) ;;
*) fail "--plot: not an 800 x 600 PNG: $(file -b "$WORK/plot.png" 2>&1)" ;;
esac
# The panels: x from 70 to 784 spans the 2 s (t 0.5 s at 248, 1.5 s at 605);
# fx at rows 30..189 and fy at 208..367 (+10000 at the top, 0 in the
# middle), |F| at 386..545 (0 at the bottom).
BLUE='b > 150 && b - r > 80'
GREEN='g - r > 60 && g - b > 30'
expect "$WORK/plot.png" 248 50 "fx +7500 in the first second" "$BLUE" 2
expect "$WORK/plot.png" 605 110 "fx 0 in the second" "$BLUE" 2
expect "$WORK/plot.png" 248 308 "fy -2500 in the first second" "$GREEN" 2
expect "$WORK/plot.png" 605 308 "fy -2500 in the second" "$GREEN" 2
expect "$WORK/plot.png" 248 160 "nothing below fx in the first second" 'r == 255 && g == 255 && b == 255'
# |F| 7906 then 2500, filled in the force ramp's colour, white above.
DEEP='r > 200 && g < 100 && b < 60'
PALE='r > 240 && g > 170 && g < 210 && b > 60 && b < 100'
expect "$WORK/plot.png" 248 500 "|F| 7906 filled deep red" "$DEEP"
expect "$WORK/plot.png" 248 400 "white above |F| 7906" 'r == 255 && g == 255 && b == 255'
expect "$WORK/plot.png" 605 530 "|F| 2500 filled pale orange" "$PALE"
expect "$WORK/plot.png" 605 480 "white above |F| 2500" 'r == 255 && g == 255 && b == 255'

"$TOOL" --plot "$WORK/known.csv" --path --out "$WORK/path.png" 2>"$WORK/err"; status=$?
[ "$status" -eq 0 ] || fail "--plot --path exits with $status: $(cat "$WORK/err")"
case "$(file -b "$WORK/path.png" 2>/dev/null)" in
PNG\ image\ data,\ 800\ x\ 680*) ;;
*) fail "--path: not an 800 x 680 PNG: $(file -b "$WORK/path.png" 2>&1)" ;;
esac
expect "$WORK/path.png" 250 300 "the path where |F| is 7906" "$DEEP"
expect "$WORK/path.png" 550 300 "the path where |F| is 2500" "$PALE"
expect "$WORK/path.png" 400 320 "the scene off the path" 'r == 255 && g == 255 && b == 255'
cmp -s "$WORK/path.png" "$WORK/plot.png" && fail "--path drew the same picture as --plot"

# A recording that cannot be read: the reader's "FILE:LINE: why", status 2,
# and nothing written. Each row: how to spoil the known recording (a sed
# script), a pattern for the line, and what the case is.
CASES=(
    "20s/,7500,-2500,/,lots,-2500,/|known-bad\\.csv:20: .*force_x|a bad force"
    "3d|known-bad\\.csv(:[0-9]+)?: .*device|a missing header line"
    "\$d;\$s/,\$//|known-bad\\.csv:[0-9]+: |a recording cut short"
)
for row in "${CASES[@]}"; do
    IFS='|' read -r script pattern label <<<"$row"
    sed -e "$script" "$WORK/known.csv" >"$WORK/known-bad.csv"
    if [ "$label" = "a recording cut short" ]; then
        head -c -1 "$WORK/known-bad.csv" >"$WORK/cut.csv" && mv "$WORK/cut.csv" "$WORK/known-bad.csv"
    fi
    "$TOOL" --plot "$WORK/known-bad.csv" --out "$WORK/bad.png" >/dev/null 2>"$WORK/err"; status=$?
    [ "$status" -eq 2 ] || fail "$label: exits with $status, expected 2"
    lines=$(grep -v '^QStandardPaths:' "$WORK/err")
    [ "$(wc -l <<<"$lines")" -eq 1 ] && grep -Eq -- "^shapery-forcemap: .*$pattern" <<<"$lines" ||
        fail "$label: stderr '$lines' does not match $pattern"
done
"$TOOL" --plot "$WORK/none.csv" --out "$WORK/bad.png" >/dev/null 2>"$WORK/err"; status=$?
[ "$status" -eq 2 ] || fail "a missing recording exits with $status, expected 2"
grep -q '^shapery-forcemap: .*none\.csv: ' "$WORK/err" || fail "a missing recording: $(cat "$WORK/err")"
[ -e "$WORK/bad.png" ] && fail "a recording that cannot be read wrote a picture"

# Options that do not go with --plot.
USAGE=(
    "--path,--out,$WORK/x.png|--path: needs --plot RECORDING|--path alone"
    "--plot,$WORK/known.csv,--scene,edges,--out,$WORK/x.png|--scene: --plot draws the recording's own scene|--plot with --scene"
    "--plot,$WORK/known.csv,--force,max,--out,$WORK/x.png|--force: --plot draws|--plot with --force"
    "--plot,$WORK/known.csv,--path=yes,--out,$WORK/x.png|--path: takes no value|--path with a value"
    "--plot=,--out,$WORK/x.png|--plot: the RECORDING is empty|an empty recording name"
    "--plot,$WORK/known.csv|--out: missing|no output"
)
for row in "${USAGE[@]}"; do
    IFS='|' read -r argstr pattern label <<<"$row"
    IFS=, read -r -a args <<<"$argstr"
    "$TOOL" "${args[@]}" >/dev/null 2>"$WORK/err"; status=$?
    [ "$status" -eq 2 ] || fail "$label: exits with $status, expected 2"
    first=$(grep -v '^QStandardPaths:' "$WORK/err" | head -n 1)
    grep -Eq -- "^shapery-forcemap: $pattern" <<<"$first" || fail "$label: first line '$first'"
done
[ -e "$WORK/x.png" ] && fail "a refused command line wrote a file"

"$TOOL" --help | grep -q -- '--plot RECORDING \[--path\] --out FILE' || fail "--help does not show --plot"

[ "$failures" -eq 0 ] && echo "PASS" || exit 1
