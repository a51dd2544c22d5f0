#!/bin/sh
# The desktop program's command line without any display: --help and
# --version print and end with status 0 (1 with a message when the standard
# output cannot take them); an unknown option or a file of
# another kind prints a usage line on the error output and ends with status
# 2. None of them needs a display, so none tries to open a window (that
# would end with "there is no display" and status 1).
# Usage: command_line_test.sh VESKA VERSION
set -u
veska=$(realpath "$1") version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export DISPLAY=:none.0 XDG_RUNTIME_DIR=$work
usage="Usage: veska [--help] [--version] [--no-settings] [--autostart] [--type TEXT] [FILE.k7 | FILE.rom | FILE.bin]..."
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# arguments (words) @ status @ first line of stdout @ first line of stderr
while IFS='@' read -r words status out err; do
  [ -z "$words" ] && continue
  # shellcheck disable=SC2086
  (cd "$work" && IFS=' ' && exec timeout 20 "$veska" $words) >"$work/out" 2>"$work/err"
  got=$?
  got_out=$(head -n 1 "$work/out") got_err=$(head -n 1 "$work/err")
  echo "veska $words: status $got, out \"$got_out\", err \"$got_err\""
  [ "$got" -eq "$status" ] || fail "veska $words: status $got, not $status"
  [ "$got_out" = "$out" ] || fail "veska $words: output \"$got_out\", not \"$out\""
  [ "$got_err" = "$err" ] || fail "veska $words: error output \"$got_err\", not \"$err\""
  if [ "$status" -eq 2 ]; then
    [ "$(sed -n 2p "$work/err")" = "$usage" ] || fail "veska $words: no usage line after the error"
    [ "$(wc -l <"$work/err")" -eq 2 ] || fail "veska $words: more than two lines of errors"
  fi
  grep -q "there is no display" "$work/err" && fail "veska $words tried to open a window"
done <<TABLE
--help@0@$usage@
-h@0@$usage@
--help notes.txt@0@$usage@
--version@0@veska $version@
tape.k7 --version@0@veska $version@
--bogus@2@@veska: Unknown option 'bogus'.
--help -x@2@@veska: Unknown option 'x'.
notes.txt@2@@veska: 'notes.txt' is neither a cassette (.k7) nor a cartridge (.rom) image nor a program (.bin).
tape.k7 game.rom README@2@@veska: 'README' is neither a cassette (.k7) nor a cartridge (.rom) image nor a program (.bin).
-@2@@veska: '-' is neither a cassette (.k7) nor a cartridge (.rom) image nor a program (.bin).
TABLE

# The help lists both options; the files are named in no other place.
"$veska" --help >"$work/out"
grep -q -- "-h, --help" "$work/out" || fail "--help does not list --help"
grep -q -- "--version" "$work/out" || fail "--help does not list --version"
# Help and version onto a full disk: a failure, said on the error output.
for words in --help --version; do
  (cd "$work" && timeout 20 "$veska" $words) >/dev/full 2>"$work/err"
  got=$?
  [ "$got" -eq 1 ] || fail "veska $words >/dev/full: status $got, not 1"
  [ "$(cat "$work/err")" = "veska: cannot write the standard output: No space left on device" ] ||
    fail "veska $words >/dev/full: error output \"$(cat "$work/err")\""
done
# A file named on the command line is never created by a usage error.
(cd "$work" && "$veska" new.k7 other.txt) 2>/dev/null
[ -e "$work/new.k7" ] && fail "a usage error created new.k7"

# Given files, the program goes on to open its window: here there is no
# display, so that fails as it does without files.
(cd "$work" && timeout 20 "$veska" tape.k7) >"$work/out" 2>"$work/err"
got=$?
[ "$got" -eq 1 ] && grep -q "^veska: there is no display to open the window on" "$work/err" ||
  fail "veska tape.k7 without a display: status $got"
[ -e "$work/tape.k7" ] && fail "veska tape.k7 created tape.k7"

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
