#!/usr/bin/env bash
# Makes the Debian package from the build's install rules with CPack (what
# `cmake --build <build> --target package` runs once the build is done),
# into a scratch folder, and checks its name, control fields and contents,
# and that lintian finds nothing to warn about.
# Usage: deb_package.sh CPACK BUILD_DIR HAVE_FORCEMAP(0|1)
source "$(dirname "$0")/packaging_lib.sh"
CPACK=$1 BUILD_DIR=$2 HAVE_FORCEMAP=${3:-0}
need_tools dpkg-deb dpkg-shlibdeps lintian

OUT="$WORK_DIR/out"
"$CPACK" --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$OUT" >"$WORK_DIR/cpack.log" 2>&1 ||
    die "cpack failed: $(tail -n 15 "$WORK_DIR/cpack.log")"

debs=("$OUT"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    die "expected one .deb, found: ${debs[*]}"
fi
DEB=${debs[0]}
arch=$(dpkg --print-architecture)
expect_eq "package file" "$(basename "$DEB")" "shapery-demo_1.2.0-1_${arch}.deb"

field() { dpkg-deb -f "$DEB" "$1"; }
expect_eq Package "$(field Package)" shapery-demo
expect_eq Version "$(field Version)" 1.2.0-1
expect_eq Architecture "$(field Architecture)" "$arch"
for f in Maintainer Section Description; do
    if [ -n "$(field "$f")" ]; then pass "$f: $(field "$f" | head -n 1)"; else fail "no $f field"; fi
done
# The dependencies come from dpkg-shlibdeps reading the program's libraries.
depends=$(field Depends)
if grep -q 'libqt6widgets6' <<<"$depends" && grep -q 'libc6' <<<"$depends"; then
    pass "Depends: $depends"
else
    fail "Depends lacks the Qt widgets or C library package: '$depends'"
fi

contents=$(dpkg-deb -c "$DEB" | awk '{print $NF}')
expected=(
    ./usr/bin/shapery-demo
    ./usr/share/applications/org.shapery.Demo.desktop
    ./usr/share/metainfo/org.shapery.Demo.metainfo.xml
    ./usr/share/man/man1/shapery-demo.1.gz
    ./usr/share/doc/shapery-demo/copyright
    ./usr/share/doc/shapery-demo/changelog.Debian.gz
)
# Every scene document of examples/, beside them.
for f in "$(dirname "$0")"/../../examples/*.json; do
    expected+=("./usr/share/doc/shapery-demo/examples/$(basename "$f")")
done
[ "$HAVE_FORCEMAP" = 1 ] && expected+=(./usr/bin/shapery-forcemap ./usr/share/man/man1/shapery-forcemap.1.gz)
for n in "${ICON_SIZES[@]}"; do
    expected+=("./usr/share/icons/hicolor/${n}x${n}/apps/$APP_ID.png")
done
missing=()
for f in "${expected[@]}"; do
    grep -qxF -- "$f" <<<"$contents" || missing+=("$f")
done
if [ ${#missing[@]} -eq 0 ]; then
    pass "the package holds the programs, desktop entry, metainfo, manual pages, copyright, changelog, example scenes and ${#ICON_SIZES[@]} icons"
else
    fail "missing from the package: ${missing[*]}"
fi
# Everything lives under /usr: nothing from the build machine's paths.
stray=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$contents" || true)
if [ -z "$stray" ]; then pass "every file is under /usr"; else fail "files outside /usr: $stray"; fi

# The packaged program is the one that was built, and it runs.
dpkg-deb -x "$DEB" "$WORK_DIR/root"
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$WORK_DIR/root/usr/bin/shapery-demo" --version 2>&1) || status=$?
expect_eq "packaged program's --version (status $status)" "$out" "shapery-demo 1.2"

# The changelog's newest entry is this package's version.
entry=$(gzip -dc "$WORK_DIR/root/usr/share/doc/shapery-demo/changelog.Debian.gz" | head -n 1)
expect_eq "newest changelog entry" "$entry" "shapery-demo ($(field Version)) unstable; urgency=medium"

# lintian's errors and warnings, and the overrides the package carries; only
# tags that cannot apply to a CPack-built package may be overridden.
status=0
lintian --fail-on error,warning "$DEB" >"$WORK_DIR/lintian.out" 2>"$WORK_DIR/lintian.err" || status=$?
tags=$(grep -E '^[EW]:' "$WORK_DIR/lintian.out" || true)
if [ "$status" -eq 0 ] && [ -z "$tags" ]; then
    overridden=$(lintian --show-overrides "$DEB" 2>/dev/null | sed -n 's/^O: [^:]*: \([^ ]*\).*/\1/p' |
        sort -u | tr '\n' ' ' || true)
    pass "lintian reports no errors or warnings${overridden:+ (overridden: ${overridden% })}"
else
    fail "lintian (status $status): $tags $(grep -v 'root privileges' "$WORK_DIR/lintian.err" | head -n 5)"
fi
finish
