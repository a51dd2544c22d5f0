#!/bin/sh
# The real program's sound through a real sound server: a PulseAudio server
# of our own with a null sink at 22050 Hz mono, whose monitor is recorded.
# An idle machine, recorded from before the program starts until after it
# stops, stays at the middle level throughout. With the test ROM's square
# wave, the recording shows the wave's frequency, centred on the middle,
# buffers of 8192 samples following each other without a gap, and no step
# where the sound starts or stops larger than the wave's own.
# Usage: sound_test.sh VESKA TEST_ROM_WRITER PROBE. Exit status 77: skipped.
set -u
veska=$1 rom_writer=$2 probe=$3

for tool in pulseaudio parec pactl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pulse_pid= veska_pid= parec_pid=
cleanup() {
  [ -n "$veska_pid" ] && kill "$veska_pid" 2>/dev/null
  [ -n "$parec_pid" ] && kill "$parec_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/pulse.log" ] && tail -n 20 "$work/pulse.log"; exit 1; }

cp "$veska" "$work/veska" || fail "cannot set up $work"

# A private server: its own runtime directory and socket, no autospawn, no
# configuration of the machine's own.
mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home PULSE_SERVER=unix:$work/run/native
echo "autospawn = no" >"$work/client.conf"
export PULSE_CLIENTCONFIG=$work/client.conf
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --load="module-native-protocol-unix socket=$work/run/native auth-anonymous=1" \
  --load="module-null-sink sink_name=veska_test rate=22050 channels=1" \
  --log-target=file:"$work/pulse.log" &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "the sound server did not start"
pactl set-default-sink veska_test >/dev/null 2>&1

# A whole session, recorded from before the program starts until after it
# has stopped; the program on no display at all (the offscreen platform).
# The null sink starts with a latency of some 2 s: the program runs 5 s.
session() {  # rom kind, recording, and a command to run while the program runs
  "$rom_writer" "$work/veska.sys" $1 || fail "cannot write the ROM"
  parec -d veska_test.monitor --format=u8 --rate=22050 --channels=1 --raw >"$2" &
  parec_pid=$!
  sleep 0.5
  QT_QPA_PLATFORM=offscreen "$work/veska" >"$work/veska.log" 2>&1 &
  veska_pid=$!
  sleep 3
  kill -0 "$veska_pid" 2>/dev/null || fail "the program ended: $(cat "$work/veska.log")"
  grep -q "Audio device opening failed" "$work/veska.log" && fail "the program found no sound device"
  $3
  sleep 1
  kill "$veska_pid"
  wait "$veska_pid" 2>/dev/null
  veska_pid=
  sleep 1.5
  kill "$parec_pid"
  wait "$parec_pid" 2>/dev/null
  parec_pid=
}

session idle "$work/idle.raw" true
"$probe" idle-session "$work/idle.raw" || fail "idle machine"

record_square() {
  timeout 4 parec -d veska_test.monitor --format=u8 --rate=22050 --channels=1 --raw >"$work/recording.raw"
}
session "" "$work/square.raw" record_square
"$probe" sound "$work/recording.raw" || fail "recording"
"$probe" square-session "$work/square.raw" || fail "start and stop of the square wave"
echo "PASS"
