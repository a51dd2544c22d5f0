#!/bin/sh
# The real program under a real X server (Xvfb) with a real window manager
# (openbox), driven with xdotool as a user would:
#  - a ROM that meets an undefined opcode in every frame: after at most two
#    answered boxes, File > Exit ends the program; the close box ends it even
#    while a box is open;
#  - a key held while a menu opens and released there is released for the MO5;
#  - Alt+F, Escape, then typed keys reach the MO5 again;
#  - a missing veska.sys ends the program with status 1.
# Usage: x11_user_test.sh VESKA TEST_ROM_WRITER PROBE. Exit status 77: skipped.
set -u
veska=$1 rom_writer=$2 probe=$3
. "$(dirname "$0")/session.sh"
need_tools Xvfb openbox xdotool xwininfo wmctrl

cp "$veska" "$work/veska" || fail "cannot set up $work"

start_xvfb
private_runtime
start_openbox

answer() {  # window id: OK by the keyboard
  xdotool windowactivate --sync "$1" 2>/dev/null
  xdotool windowfocus --sync "$1" key Return
}
start() {  # rom kind ("", "illegal" or "none")
  rm -f "$work/veska.sys"
  case "$1" in
    none) ;;
    *) "$rom_writer" "$work/veska.sys" $1 || fail "cannot write the ROM" ;;
  esac
  (cd / && exec "$work/veska") >"$work/veska.log" 2>&1 &
  veska_pid=$!
  box=$(find_window "VESKA error") || fail "no \"Audio device opening failed\" message"
  answer "$box"
}
ended_within() {  # tenths of a second -> the program's exit status in $status
  for _ in $(seq "$1"); do kill -0 "$veska_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$veska_pid" 2>/dev/null && return 1
  wait "$veska_pid"
  status=$?
  veska_pid=
  return 0
}
main_window() {  # [title]
  window=$(find_window "${1:-VESKA - Thomson MO5 emulator}") || fail "no main window"
  X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
  Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
  W=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
  H=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowfocus --sync "$window"
}
picture() {  # x_held up_held keypad8_held [timeout ms]
  "$probe" picture "$X" "$Y" "$W" "$H" "$@" >/dev/null
}

# 1. The lockout: an undefined opcode in every frame. At most two boxes are
# answered, then File > Exit works.
start illegal
answered=0
while box=$(find_window "VESKA error" 30); do
  [ "$answered" -lt 2 ] || fail "a third error box after two OKs"
  answer "$box"
  answered=$((answered + 1))
done
echo "error boxes answered: $answered"
[ "$answered" -ge 1 ] || fail "the undefined opcode was not reported"
# Paused after the second: the title says so.
if [ "$answered" -ge 2 ]; then
  main_window "VESKA - Thomson MO5 emulator - paused"
  echo "paused: the title says so"
else
  main_window
fi
xdotool key alt+f
sleep 0.3
xdotool key e
ended_within 30 || fail "File > Exit left the program running after $answered OKs"
[ "$status" -eq 0 ] || fail "exit status $status after File > Exit"
echo "File > Exit after $answered OKs: ended, status 0"

# The close box while an error box is open ends the program at once.
start illegal
find_window "VESKA error" >/dev/null || fail "no error box"
window=$(find_window "VESKA - Thomson MO5 emulator") || fail "no main window"
wmctrl -i -c "$window"
ended_within 30 || fail "the close request behind an error box left the program running"
echo "close box behind an error box: ended, status $status"

# 2. Keys held while a menu opens are released for the MO5.
start ""
main_window
picture 0 0 0 || fail "start-up picture"
for key in 53 80; do  # X, keypad 8 (a joystick key)
  case $key in 53) held="1 0 0" ;; 80) held="0 0 1" ;; esac
  xdotool keydown "$key"
  picture $held || fail "key $key held"
  # The File menu, clicked with the mouse while the key is held.
  xdotool mousemove $((X + 12)) $((Y + 8)) click 1
  sleep 0.3
  xdotool keyup "$key"
  sleep 0.2
  xdotool key Escape
  picture 0 0 0 2000 || fail "key $key stayed held after the menu"
  echo "key $key released over the menu"
done

# 3. Alt+F, Escape: the keyboard is the MO5's again.
xdotool key alt+f
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool keydown 53
picture 1 0 0 2000 || fail "X after Alt+F, Escape did not reach the MO5"
xdotool keyup 53
picture 0 0 0 || fail "X released"
# The menu's mnemonics no longer act: E (Exit's) goes to the MO5.
xdotool key e
sleep 0.5
kill -0 "$veska_pid" 2>/dev/null || fail "E after the menu closed ran Exit"
echo "Alt+F, Escape: keys reach the MO5"
xdotool key alt+f
sleep 0.3
xdotool key e
ended_within 30 || fail "File > Exit"

# 4. A fatal message ends the program with status 1.
start none
box=$(find_window "VESKA fatal error") || fail "no \"Cannot find veska.sys file\" message"
answer "$box"
ended_within 50 || fail "the fatal message left the program running"
[ "$status" -eq 1 ] || fail "exit status $status after a fatal message"
echo "missing veska.sys: status 1"
echo "PASS"
