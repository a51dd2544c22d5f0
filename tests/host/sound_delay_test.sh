#!/bin/sh
# How late a key's click reaches the sound server: the real program on an X
# server, its sound on a private PulseAudio server's null sink, recorded
# from the sink's monitor with parec as a user would. The recording's own
# delay is measured first, with steps played through pacat at known times;
# then X is pressed and released on the key-speaker ROM (its speaker line
# follows the key): each edge arrives within 160 ms of its key event, plus
# the recording's own delay: a frame's wait (20 ms), the device's buffer
# (25 ms asked) and what the sound output keeps waiting for late frames
# (at most 100 ms, after frames came late on a busy machine; 4 ms
# otherwise). On an idle machine the delays are some 26 to 45 ms.
# Usage: sound_delay_test.sh VESKA TEST_ROM_WRITER PROBE. Exit status 77: skipped.
set -u
veska=$1 rom_writer=$2 probe=$3
. "$(dirname "$0")/session.sh"
need_tools Xvfb openbox xdotool pulseaudio parec pacat pactl
fail_logs="veska.log pulse.log"

cp "$veska" "$work/veska" && "$rom_writer" "$work/veska.sys" key-speaker || fail "cannot set up $work"
start_xvfb
start_openbox
private_runtime
start_pulseaudio

# The recording, each piece timed as it arrives.
mkfifo "$work/recording" || fail "no fifo"
"$probe" record "$work/rec.raw" "$work/rec.index" <"$work/recording" &
source_pid=$!
parec -d veska_test.monitor --format=u8 --rate=22050 --channels=1 --raw --latency-msec=5 >"$work/recording" &
parec_pid=$!
# The null sink starts with a latency of more than a second, which it keeps
# for the streams that come in its first seconds.
sleep 4

# The recording's own delay, with a client of little latency of its own.
"$probe" steps "$work/reference.events" 5 | pacat --format=u8 --rate=22050 --channels=1 --raw --latency-msec=5 ||
  fail "pacat"
sleep 0.5
"$probe" delays "$work/rec.raw" "$work/rec.index" "$work/reference.events" >"$work/reference.txt" ||
  fail "the steps played through pacat are not in the recording: $(cat "$work/reference.txt")"
cat "$work/reference.txt"
reference=$(sed -n 's/.*largest \([0-9.]*\) ms/\1/p' "$work/reference.txt")

(cd / && exec "$work/veska") >"$work/veska.log" 2>&1 &
veska_pid=$!
window=$(find_window "VESKA - Thomson MO5 emulator") || fail "no main window"
find_window "VESKA error" 5 >/dev/null && fail "the program found no sound device"
xdotool windowfocus --sync "$window"
# The null sink starts with a long latency: the program settles first.
sleep 3

: >"$work/keys.events"
# Each event's time is taken before xdotool starts: the delays measured
# include its start-up and the X server's part.
for _ in 1 2 3 4 5 6 7 8; do
  echo "$(date +%s%N) down" >>"$work/keys.events"
  xdotool keydown 53
  sleep 0.3
  echo "$(date +%s%N) up" >>"$work/keys.events"
  xdotool keyup 53
  sleep 0.3
done
sleep 0.5
"$probe" delays "$work/rec.raw" "$work/rec.index" "$work/keys.events" >"$work/keys.txt" ||
  fail "the key's edges are not in the recording: $(cat "$work/keys.txt")"
cat "$work/keys.txt"
largest=$(sed -n 's/.*largest \([0-9.]*\) ms/\1/p' "$work/keys.txt")
echo "key to sound: largest $largest ms; the recording's own delay: largest $reference ms"
awk -v key="$largest" -v rec="$reference" 'BEGIN { exit !(key <= 160 + rec) }' ||
  fail "a key's edge came $largest ms after the key, more than 160 ms plus the recording's $reference ms"
echo "PASS"
