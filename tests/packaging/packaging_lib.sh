# shellcheck shell=bash
# shellcheck disable=SC2034  # ICON_SIZES and APP_ID are for the tests
# Helpers shared by the packaging tests: pass/fail reporting and a scratch
# folder that is removed on exit.
set -euo pipefail

FAILURES=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
    if [ "$2" = "$3" ]; then pass "$1: $2"; else fail "$1 is '$2', expected '$3'"; fi
}
die() { echo "FAIL: $*"; exit 1; }
finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed"
        exit 1
    fi
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || die "this test needs $tool (tools/deps.sh installs it)"
    done
}

WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/shapery-packaging.XXXXXX")
trap 'rm -rf "$WORK_DIR"' EXIT

# The hicolor sizes the icon generator draws and the install rules ship.
ICON_SIZES=(16 24 32 48 64 128 256)
APP_ID=org.shapery.Demo
