#!/bin/sh
# Without any display to open, the program says "Window Creation Failed" on
# its error output and ends with status 1 instead of aborting.
# Usage: no_display_test.sh VESKA
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
DISPLAY=:none.0 XDG_RUNTIME_DIR=$work timeout 20 "$1" >"$work/out" 2>"$work/err"
status=$?
cat "$work/err"
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status"; exit 1; }
grep -qx "Window Creation Failed" "$work/err" || { echo "FAIL: no \"Window Creation Failed\""; exit 1; }
echo "PASS"
