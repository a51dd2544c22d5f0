#!/bin/sh
# Every suppression names a third-party library by its file name
# (leak:libNAME.so), never a function or a file of VESKA's own.
set -eu
others=$(grep -v -e '^#' -e '^$' -e '^leak:lib[A-Za-z0-9_+-]*\.so$' "$1" || true)
if [ -n "$others" ]; then
    echo "suppressions that name no library: $others" >&2
    exit 1
fi
grep -q '^leak:libdbus-1\.so$' "$1" || { echo "libdbus is not suppressed" >&2; exit 1; }
