# shellcheck shell=bash
# shellcheck disable=SC2034  # APP_STATUS, WIN_H and the like are for the tests
# Helpers shared by the real-window tests: each test script sources this
# file, calls xvfb_enter "$@" first, and then drives the real binary with
# xdotool and reads the screen back as pixels.
#
# Coordinates called "view" are relative to the top-left pixel of the view,
# the white area below the menu bar and the toolbar band (TOOLBAR_BAND).

set -euo pipefail

XVFB_SCREEN="1024x768x24"

# The band at the top of the frame's client area that the view leaves free
# (g_nToolbarHeight in scene/shape_scene.h).
TOOLBAR_BAND=50

# In the sanitizer build, leaks inside system libraries are not the
# program's; the test preset names the same file.
if [ -z "${LSAN_OPTIONS:-}" ]; then
    LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp"
    export LSAN_OPTIONS
fi

# Re-runs the calling script inside its own X server and session bus. The
# session bus keeps Qt's accessibility bridge from leaking libdbus memory
# that LeakSanitizer would report in the sanitizer build.
xvfb_enter() {
    if [ -n "${SHAPERY_XVFB_INNER:-}" ]; then
        init_work
        return 0
    fi
    local tool
    for tool in xvfb-run xauth xdotool xprop xwininfo import dbus-run-session; do
        command -v "$tool" >/dev/null || die "this test needs $tool"
    done
    export SHAPERY_XVFB_INNER=1
    # Tests may run in parallel; starting the search for a free display at a
    # random number makes two servers racing for the same one unlikely.
    local first=$((100 + RANDOM % 400))
    # -noreset: with no window manager the program's display check is the
    # server's only client, and a server that resets when it leaves would
    # refuse the toolkit's own connection a moment later.
    exec xvfb-run -a -n "$first" -s "-screen 0 $XVFB_SCREEN -nolisten tcp -noreset" \
        dbus-run-session -- bash "$0" "$@"
}

# The distribution's ImageMagick 6, called many times per test.
if [ -x /usr/bin/convert ]; then
    IM_CONVERT=/usr/bin/convert
else
    IM_CONVERT=convert
fi

WORK_DIR=""
APP_PID=""

# Makes the scratch folder; xvfb_enter calls it once inside the X server,
# scripts that need no display call it themselves.
init_work() {
    WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/shapery-xvfb.XXXXXX")
    APP_STDERR="$WORK_DIR/app.stderr"
    APP_STDOUT="$WORK_DIR/app.stdout"
    # Qt complains on stderr without a private runtime folder, which would
    # hide the program's own messages among its warnings.
    export XDG_RUNTIME_DIR="$WORK_DIR/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # The devices a test chooses are remembered in a folder of its own,
    # never in the user's settings.
    export XDG_CONFIG_HOME="$WORK_DIR/config"
    trap cleanup EXIT
}

cleanup() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    if [ -n "$WORK_DIR" ]; then
        rm -rf "$WORK_DIR"
    fi
}

FAILURES=0

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

pass() {
    echo "ok: $*"
}

# Ends the script with the verdict; call it last.
finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed" >&2
        if [ -n "${APP_STDERR:-}" ] && [ -s "$APP_STDERR" ]; then
            echo "--- program stderr:" >&2
            cat "$APP_STDERR" >&2
        fi
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# Fatal: nothing after this check can mean anything.
die() {
    echo "FAIL: $*" >&2
    if [ -n "${APP_STDERR:-}" ] && [ -s "$APP_STDERR" ]; then
        echo "--- program stderr:" >&2
        cat "$APP_STDERR" >&2
    fi
    exit 1
}

# app_start BINARY [ARGS...]: starts the program in the background.
app_start() {
    "$@" >"$APP_STDOUT" 2>"$APP_STDERR" &
    APP_PID=$!
}

# app_wait_exit SECONDS: waits for the program to end on its own and sets
# APP_STATUS; kills it and dies if it is still running after SECONDS.
app_wait_exit() {
    local limit=$(($1 * 10)) i=0
    while kill -0 "$APP_PID" 2>/dev/null; do
        if [ "$i" -ge "$limit" ]; then
            die "the program did not exit within $1 s"
        fi
        sleep 0.1
        i=$((i + 1))
    done
    APP_STATUS=0
    wait "$APP_PID" || APP_STATUS=$?
    APP_PID=""
}

app_running() {
    [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null
}

# wait_trace REGEX: waits up to 5 s until the last line of the program's
# stderr (its KES_TRACE output) matches REGEX; fails otherwise.
wait_trace() {
    local i=0
    until tail -n 1 "$APP_STDERR" | grep -qE "$1"; do
        [ "$i" -ge 50 ] && return 1
        sleep 0.1
        i=$((i + 1))
    done
}

# visible_windows: how many visible top-level windows the program has.
visible_windows() {
    xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l
}

# wait_windows N: waits up to 10 s until the program shows exactly N
# visible windows; fails otherwise.
wait_windows() {
    local i=0
    until [ "$(visible_windows)" -eq "$1" ]; do
        [ "$i" -ge 50 ] && return 1
        sleep 0.2
        i=$((i + 1))
    done
}

# Sets WIN to the program's visible top-level window.
find_main_window() {
    WIN=$(timeout 20 xdotool search --sync --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n 1) ||
        true
    if [ -z "$WIN" ]; then
        die "no visible window of the program appeared"
    fi
    local info
    info=$(xwininfo -id "$WIN")
    WIN_X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    WIN_Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIN_W=$(awk '/Width:/ {print $2}' <<<"$info")
    WIN_H=$(awk '/Height:/ {print $2}' <<<"$info")
}

window_title() {
    local t
    t=$(xprop -id "$WIN" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([^)]*) = "\(.*\)"$/\1/p')
    if [ -z "$t" ]; then
        t=$(xprop -id "$WIN" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([^)]*) = "\(.*\)"$/\1/p')
    fi
    printf '%s\n' "$t"
}

# wait_for_title TEXT [SECONDS]
wait_for_title() {
    local want=$1 limit=$((${2:-5} * 10)) i=0
    while [ "$(window_title)" != "$want" ]; do
        if [ "$i" -ge "$limit" ]; then
            return 1
        fi
        sleep 0.1
        i=$((i + 1))
    done
}

# screenshot FILE: the whole screen; an uncompressed format, as it is read
# back many times.
screenshot() {
    import -window root "$1"
}

# region FILE X Y W H: prints "x y r g b" for every pixel of the rectangle,
# in screen coordinates, 8 bits per channel.
region() {
    local file=$1 x=$2 y=$3 w=$4 h=$5
    "$IM_CONVERT" "$file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
        awk -v ox="$x" -v oy="$y" '
            /^#/ {next}
            {
                split($1, p, /[,:]/)
                c = $2; gsub(/[()]/, "", c); split(c, v, ",")
                print p[1] + ox, p[2] + oy, v[1] + 0, v[2] + 0, v[3] + 0
            }'
}

# pixel FILE X Y: prints "r,g,b".
pixel() {
    region "$1" "$2" "$3" 1 1 | awk '{print $3 "," $4 "," $5}'
}

# Finds the view's top-left corner on screen (VIEW_X, VIEW_Y) from a
# screenshot; returns 1 when it is not there (yet). Near the window's right
# edge the menu bar and the toolbar band are empty and the scenes draw
# nothing, so the first long white run down that column starts at the
# view's top edge.
locate_view() {
    local shot=$1 col=$((WIN_X + WIN_W - 10)) top
    top=$(region "$shot" "$col" "$WIN_Y" 1 250 | awk '
        $3 == 255 && $4 == 255 && $5 == 255 { if (run == 0) start = $2; run++; if (run >= 40) { print start; exit } next }
        { run = 0 }')
    if [ -z "$top" ]; then
        echo "no white top edge of the view in column $col" >&2
        return 1
    fi
    local menu=$((top - WIN_Y - TOOLBAR_BAND))
    if [ "$menu" -lt 10 ] || [ "$menu" -gt 60 ]; then
        echo "implausible menu bar height $menu (view top at $top, window top at $WIN_Y)" >&2
        return 1
    fi
    VIEW_X=$WIN_X
    VIEW_Y=$top
}

# Waits until the view shows a scene: the window is viewable and, at view
# point (X, Y), the screenshot has colour R,G,B. Leaves the shot in $2.
# wait_for_view_pixel X Y R,G,B SHOT [SECONDS]
wait_for_view_pixel() {
    local x=$1 y=$2 want=$3 shot=$4 limit=$((${5:-10} * 5)) i=0 got
    while :; do
        screenshot "$shot"
        got=$(pixel "$shot" $((VIEW_X + x)) $((VIEW_Y + y)))
        if [ "$got" = "$want" ]; then
            return 0
        fi
        if [ "$i" -ge "$limit" ]; then
            echo "view ($x, $y) is $got, expected $want" >&2
            return 1
        fi
        sleep 0.2
        i=$((i + 1))
    done
}

# Starts the program, waits for its window and for the Edges scene to be
# painted (the green disc's centre), and finds the view.
start_edges_demo() {
    # The pointer starts away from the window, so that no drawn cursor is on
    # screen before a test moves the pointer in.
    xdotool mousemove 1010 760
    app_start "$@"
    find_main_window
    local shot="$WORK_DIR/first.ppm" i=0
    until screenshot "$shot" && locate_view "$shot" 2>/dev/null; do
        if [ "$i" -ge 50 ]; then
            locate_view "$shot" || die "the view was not found on screen"
        fi
        sleep 0.2
        i=$((i + 1))
    done
    wait_for_view_pixel 650 115 0,255,0 "$shot" ||
        die "the Edges scene was not painted (green disc missing)"
}

# The complement of an "r,g,b" colour.
invert() {
    local IFS=,
    # shellcheck disable=SC2086
    set -- $1
    echo "$((255 - $1)),$((255 - $2)),$((255 - $3))"
}

# check_disc SHOT REF CX CY: in view coordinates, checks that SHOT shows
# the drawn cursor centred at (CX, CY) over the picture in REF: its middle
# row and column are inverted across [C-6, C+6) and nothing next to that
# span is, the box's corners are left alone (a disc, not a square), and
# everything else in a 20x20 surrounding is unchanged. Prints why not and
# returns 1 on a mismatch.
check_disc() {
    local shot=$1 ref=$2 cx=$3 cy=$4
    local x0=$((VIEW_X + cx - 10)) y0=$((VIEW_Y + cy - 10))
    paste -d ' ' <(region "$shot" "$x0" "$y0" 20 20) <(region "$ref" "$x0" "$y0" 20 20) |
        awk -v cx=$((VIEW_X + cx)) -v cy=$((VIEW_Y + cy)) -v vx="$VIEW_X" -v vy="$VIEW_Y" '
        {
            x = $1; y = $2
            inv = ($3 == 255 - $8 && $4 == 255 - $9 && $5 == 255 - $10)
            same = ($3 == $8 && $4 == $9 && $5 == $10)
            dx = x - cx; dy = y - cy
            inbox = (dx >= -6 && dx < 6 && dy >= -6 && dy < 6)
            want = ""
            if ((dy == 0 || dy == -1) && dx >= -6 && dx < 6) want = "inv"
            else if ((dx == 0 || dx == -1) && dy >= -6 && dy < 6) want = "inv"
            else if (dx >= -3 && dx < 3 && dy >= -3 && dy < 3) want = "inv"
            else if (!inbox) want = "same"
            else if ((dx == -6 || dx == 5) && (dy == -6 || dy == 5)) want = "same"
            if (want == "inv" && !inv) {
                printf "  view (%d, %d) is %d,%d,%d, not the inverse of %d,%d,%d\n", x - vx, y - vy, $3, $4, $5, $8, $9, $10
                bad++
            } else if (want == "same" && !same) {
                printf "  view (%d, %d) is %d,%d,%d, expected unchanged %d,%d,%d\n", x - vx, y - vy, $3, $4, $5, $8, $9, $10
                bad++
            }
        }
        END { exit bad > 0 }' >"$WORK_DIR/disc.log" && return 0
    head -n 12 "$WORK_DIR/disc.log" >&2
    return 1
}

# move_view X Y: puts the pointer at view point (X, Y).
move_view() {
    # --sync waits for the pointer to arrive; it would wait for ever on the
    # point it is already at, hence the bound.
    timeout 3 xdotool mousemove --sync $((VIEW_X + $1)) $((VIEW_Y + $2)) ||
        xdotool mousemove $((VIEW_X + $1)) $((VIEW_Y + $2))
}

# wait_for_disc SHOT REF CX CY [SECONDS]: polls the screen until the cursor
# shows at (CX, CY); leaves the last capture in SHOT.
wait_for_disc() {
    local shot=$1 ref=$2 cx=$3 cy=$4 limit=$((${5:-8} * 5)) i=0
    while :; do
        screenshot "$shot"
        if check_disc "$shot" "$ref" "$cx" "$cy" 2>/dev/null; then
            return 0
        fi
        if [ "$i" -ge "$limit" ]; then
            check_disc "$shot" "$ref" "$cx" "$cy"
            return 1
        fi
        sleep 0.2
        i=$((i + 1))
    done
}

# Gives the program the keyboard; there is no window manager to do it.
focus_window() {
    xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
    sleep 0.2
}

keys() {
    local k
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        sleep 0.1
    done
}

# scene_titles: the built-in scenes' titles, one a line, in the order of
# the resource list res/scenes/scenes.list (its first word on each line
# names the document; "#" starts a comment).
scene_titles() {
    local dir file
    dir="$(dirname "${BASH_SOURCE[0]}")/../../res/scenes"
    while read -r file _; do
        case "$file" in "" | "#"*) continue ;; esac
        sed -n 's/^[[:space:]]*"title":[[:space:]]*"\([^"]*\)".*/\1/p' "$dir/$file" | head -n 1
    done <"$dir/scenes.list"
}

# menu_keys MENU ITEM: the keys that choose ITEM from the menu bar's MENU,
# both named by their text as the menu resource spells it, without "&" and
# without the accelerator. The menus open from File, the first one, which
# has an access key; the others are reached from there with Right, and items
# with Down, which passes over separators. The scene items stand where the
# resource has its "scenes" placeholder, "Show " and each built-in scene's
# title; the opened document's item is counted only when OPENED_SCENE names
# its title (it is hidden while no document is open).
menu_keys() {
    local resource scenes
    resource="$(dirname "${BASH_SOURCE[0]}")/../../res/menu128.json"
    scenes=$(scene_titles | tr '\n' '\034')
    awk -v menu="$1" -v item="$2" -v scenes="$scenes" -v opened="${OPENED_SCENE:-}" '
        function text(line,   t) {
            if (!match(line, /"text": "[^"]*"/)) return ""
            t = substr(line, RSTART + 9, RLENGTH - 10)
            sub(/\\t.*/, "", t)
            gsub(/&/, "", t)
            return t
        }
        /"popup"/ { menus++; inside = (text($0) == menu); if (inside) right = menus - 1; downs = 0; next }
        inside && /"separator"/ { next }
        inside && /"placeholder": "scenes"/ {
            n = split(scenes, titles, "\034")
            if (opened != "") titles[++n] = opened
            for (k = 1; k <= n; k++) {
                if (titles[k] == "") continue
                if ("Show " titles[k] == item) { found = 1; exit }
                downs++
            }
            next
        }
        inside && /"text"/ {
            if (text($0) == item) { found = 1; exit }
            downs++
        }
        END {
            if (!found) { print "menu_keys: no item \"" item "\" in menu \"" menu "\"" > "/dev/stderr"; exit 1 }
            out = "alt+f"
            for (i = 0; i < right; i++) out = out " Right"
            for (i = 0; i < downs; i++) out = out " Down"
            print out " Return"
        }' "$resource"
}

# choose MENU ITEM: chooses a menu item by its text and waits for the menu
# to close.
choose() {
    local sequence
    sequence=$(menu_keys "$1" "$2") || die "no menu item $1 > $2"
    # shellcheck disable=SC2086
    keys $sequence
    wait_windows 1 || fail "the menu did not close after $1 > $2"
}

# check_unchanged SHOT REF CX CY: the 14x14 pixels around view (CX, CY) are
# as in REF, so a cursor once drawn there has been taken away again.
check_unchanged() {
    local x0=$((VIEW_X + $3 - 7)) y0=$((VIEW_Y + $4 - 7))
    paste -d ' ' <(region "$1" "$x0" "$y0" 14 14) <(region "$2" "$x0" "$y0" 14 14) |
        awk -v vx="$VIEW_X" -v vy="$VIEW_Y" '
            !($3 == $8 && $4 == $9 && $5 == $10) {
                printf "  view (%d, %d) is %d,%d,%d, expected %d,%d,%d\n", $1 - vx, $2 - vy, $3, $4, $5, $8, $9, $10
                bad++
            }
            END { exit bad > 0 }' | head -n 6 >&2
    return "${PIPESTATUS[1]}"
}

# check_view_pixel SHOT X Y R,G,B LABEL
check_view_pixel() {
    local got
    got=$(pixel "$1" $((VIEW_X + $2)) $((VIEW_Y + $3)))
    if [ "$got" = "$4" ]; then
        return 0
    fi
    fail "$5: view ($2, $3) is $got, expected $4"
}

# toolbar_sum SHOT: a checksum of the toolbar band's pixels, which show the
# selected scene, force level and clipping as pressed buttons.
toolbar_sum() {
    "$IM_CONVERT" "$1" -crop "${WIN_W}x50+${VIEW_X}+$((VIEW_Y - 50))" +repage -depth 8 rgb:- |
        md5sum | cut -d ' ' -f 1
}

# wait_for_toolbar SHOT SUM same|changed: polls until the toolbar's checksum
# equals (or differs from) SUM; the bar is brought up to date when idle.
wait_for_toolbar() {
    local shot=$1 sum=$2 how=$3 i=0 now
    while :; do
        screenshot "$shot"
        now=$(toolbar_sum "$shot")
        if { [ "$how" = same ] && [ "$now" = "$sum" ]; } ||
            { [ "$how" = changed ] && [ "$now" != "$sum" ]; }; then
            return 0
        fi
        [ "$i" -ge 25 ] && return 1
        sleep 0.2
        i=$((i + 1))
    done
}
