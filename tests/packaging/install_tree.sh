#!/usr/bin/env bash
# Installs the build into a scratch prefix, as `cmake --install` users do,
# and checks what lands there: the program runs from the prefix without a
# display, the desktop entry and the AppStream file validate and agree with
# the program and with each other, every icon has the size its folder names,
# and the manual page formats without warnings.
# Usage: install_tree.sh CMAKE BUILD_DIR SOURCE_DIR HAVE_FORCEMAP(0|1)
source "$(dirname "$0")/packaging_lib.sh"
CMAKE=$1 BUILD_DIR=$2 SOURCE_DIR=$3 HAVE_FORCEMAP=${4:-0}
need_tools desktop-file-validate appstreamcli file groff

PREFIX="$WORK_DIR/prefix"
"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORK_DIR/install.log" 2>&1 ||
    die "cmake --install failed: $(tail -n 5 "$WORK_DIR/install.log")"

# --- the files --------------------------------------------------------------
DESKTOP="$PREFIX/share/applications/$APP_ID.desktop"
METAINFO="$PREFIX/share/metainfo/$APP_ID.metainfo.xml"
MANPAGE="$PREFIX/share/man/man1/shapery-demo.1.gz"
FORCEMAP_MANPAGE="$PREFIX/share/man/man1/shapery-forcemap.1.gz"
DOC_DIR="$PREFIX/share/doc/shapery-demo"
APP="$PREFIX/bin/shapery-demo"
programs=("$APP")
[ "$HAVE_FORCEMAP" = 1 ] && programs+=("$PREFIX/bin/shapery-forcemap")
manpages=("$MANPAGE")
[ "$HAVE_FORCEMAP" = 1 ] && manpages+=("$FORCEMAP_MANPAGE")
for f in "${programs[@]}" "$DESKTOP" "$METAINFO" "${manpages[@]}" "$DOC_DIR/copyright" \
    "$DOC_DIR/changelog.Debian.gz"; do
    if [ -f "$f" ]; then pass "installed ${f#"$PREFIX"/}"; else fail "not installed: ${f#"$PREFIX"/}"; fi
done
[ -x "$APP" ] || die "bin/shapery-demo is not an executable"

# --- the installed program, with no display ---------------------------------
run_app() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" "$@" \
        >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null
}
status=0; run_app --version || status=$?
version=$(sed -n 's/^shapery-demo \([0-9.]*\)$/\1/p' "$WORK_DIR/out")
if [ "$status" -eq 0 ] && [ "$version" = 1.2 ]; then
    pass "--version from the prefix: $(cat "$WORK_DIR/out")"
else
    fail "--version from the prefix: status $status, stdout '$(cat "$WORK_DIR/out")', stderr '$(head -n 3 "$WORK_DIR/err")'"
fi
status=0; run_app --help || status=$?
if [ "$status" -ne 0 ]; then
    fail "--help from the prefix: status $status, stderr '$(head -n 3 "$WORK_DIR/err")'"
else
    missing=()
    for word in --help --version FILE; do
        grep -q -- "$word" "$WORK_DIR/out" || missing+=("$word")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        pass "--help from the prefix lists --help, --version and FILE"
    else
        fail "--help from the prefix does not mention: ${missing[*]}"
    fi
fi

# --- desktop entry ----------------------------------------------------------
if out=$(desktop-file-validate "$DESKTOP" 2>&1) && [ -z "$out" ]; then
    pass "desktop-file-validate accepts the desktop entry"
else
    fail "desktop-file-validate: $out"
fi
key() { sed -n "s/^$1=//p" "$DESKTOP"; }
exec_prog=$(key Exec | cut -d' ' -f1)
if [ -x "$PREFIX/bin/$exec_prog" ]; then
    pass "Exec names an installed program: $exec_prog"
else
    fail "Exec names '$exec_prog', which is not in bin/"
fi
case " $(key Exec) " in
    *" %f "* | *" %F "* | *" %u "* | *" %U "*) pass "Exec takes a file: $(key Exec)" ;;
    *) fail "Exec has no file field code: $(key Exec)" ;;
esac
expect_eq "Icon (the application id)" "$(key Icon)" "$APP_ID"
# Launchers match the running window to its entry by WM_CLASS; the program
# sets the class from this constant.
window_class=$(sed -n 's/.*kWindowClass = "\([^"]*\)";.*/\1/p' "$SOURCE_DIR/app/main_frame.h")
if [ -n "$window_class" ] && [ "$(key StartupWMClass)" = "$window_class" ]; then
    pass "StartupWMClass is the window's class: $window_class"
else
    fail "StartupWMClass is '$(key StartupWMClass)', the window's class is '$window_class'"
fi

# --- AppStream metainfo -----------------------------------------------------
# Plain validation must be silent: no errors, warnings or infos. (Pedantic
# mode also notes the upper-case letter in the id, which the id keeps.)
status=0
out=$(appstreamcli validate --no-net --no-color "$METAINFO" 2>&1) || status=$?
if [ "$status" -eq 0 ] && ! grep -Eq '^[EWI]:' <<<"$out"; then
    pass "appstreamcli validate accepts the metainfo"
else
    fail "appstreamcli validate (status $status): $out"
fi
tag() { sed -n "s|.*<$1[^>]*>\([^<]*\)</$1>.*|\1|p" "$METAINFO" | head -n 1; }
expect_eq "metainfo id" "$(tag id)" "$APP_ID"
launchable=$(tag launchable)
if [ -f "$PREFIX/share/applications/$launchable" ]; then
    pass "metainfo launchable is the installed desktop entry"
else
    fail "metainfo launchable '$launchable' is not installed"
fi
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$METAINFO" | head -n 1)
expect_eq "newest release in the metainfo (the program's version)" "$release" "$version"

# --- icons ------------------------------------------------------------------
for n in "${ICON_SIZES[@]}"; do
    icon="$PREFIX/share/icons/hicolor/${n}x${n}/apps/$APP_ID.png"
    if [ ! -f "$icon" ]; then
        fail "no ${n}x${n} icon"
        continue
    fi
    desc=$(file -b "$icon")
    if [[ "$desc" == "PNG image data, $n x $n,"* ]]; then
        pass "${n}x${n} icon: $desc"
    else
        fail "${n}x${n} icon is: $desc"
    fi
done
# Nothing else may sit in the icon tree with a size its folder does not name.
while IFS= read -r icon; do
    dir=$(basename "$(dirname "$(dirname "$icon")")")
    n=${dir%%x*}
    [[ "$(file -b "$icon")" == "PNG image data, $n x $n,"* ]] ||
        fail "${icon#"$PREFIX"/} is $(file -b "$icon")"
done < <(find "$PREFIX/share/icons/hicolor" -name '*.png')

# --- manual pages -----------------------------------------------------------
# Installed compressed; each formats without warnings.
for page in "${manpages[@]}"; do
    name=$(basename "$page")
    if [ "$(file -b --mime-type "$page")" != application/gzip ]; then
        fail "$name is not gzip-compressed: $(file -b "$page")"
        continue
    fi
    status=0
    warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1) || status=$?
    if [ "$status" -eq 0 ] && [ -z "$warnings" ]; then
        pass "$name formats without warnings"
    else
        fail "groff on $name (status $status): $warnings"
    fi
done
# Lines long enough that no name is wrapped or hyphenated.
text=$(gzip -dc "$MANPAGE" | groff -man -Tutf8 -rLL=1000n -rHY=0 -P-cbou 2>/dev/null)
options=$(run_app --help && grep -Eo -- '--[a-z][a-z-]*' "$WORK_DIR/out" | sort -u) || true
missing=()
for word in $options FILE KES_DEVICE KES_TRACE 'EXIT STATUS'; do
    grep -q -- "$word" <<<"$text" || missing+=("$word")
done
if [ ${#missing[@]} -eq 0 ]; then
    pass "the manual page covers ${options//$'\n'/ } FILE, the environment and the exit status"
else
    fail "the manual page does not mention: ${missing[*]}"
fi

# The force-map tool's page covers its options and exit status.
if [ "$HAVE_FORCEMAP" = 1 ]; then
    text=$(gzip -dc "$FORCEMAP_MANPAGE" | groff -man -Tutf8 -rLL=1000n -rHY=0 -P-cbou 2>/dev/null)
    missing=()
    for word in --scene --scene-file --force --out --help edges textures off min weak medium max 'EXIT STATUS'; do
        grep -q -- "$word" <<<"$text" || missing+=("$word")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        pass "the force-map tool's manual page covers its options and the exit status"
    else
        fail "the force-map tool's manual page does not mention: ${missing[*]}"
    fi
fi

# --- licence ----------------------------------------------------------------
# The copyright file is in Debian's machine-readable form and carries the
# licence the source tree's LICENSE grants.
copyright="$DOC_DIR/copyright"
if head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' &&
    grep -q '^License: Expat$' "$copyright"; then
    pass "the copyright file is machine-readable and names the Expat (MIT) licence"
else
    fail "the copyright file lacks the Format line or the Expat licence"
fi
# The licence text is the same words as LICENSE, past its title and notice.
licence_words() { tr -s ' \n.' '\n' | grep -v '^$'; }
if diff <(sed -n '/^Permission is hereby granted/,$p' "$SOURCE_DIR/LICENSE" | licence_words) \
    <(sed -n '/^ Permission is hereby granted/,$p' "$copyright" | licence_words) >/dev/null; then
    pass "the copyright file's licence text is LICENSE's"
else
    fail "the copyright file's licence text differs from LICENSE"
fi

finish
