#!/bin/sh
# The real program's sound through a real sound server: a PulseAudio server
# of our own with a null sink at 22050 Hz mono, whose monitor is recorded
# while the test ROM plays its square wave; the recording must show the
# wave's frequency and its two levels 0x00 and 0x80, and buffers of 8192
# samples following each other without a gap.
# Usage: sound_test.sh VESKA TEST_ROM_WRITER PROBE. Exit status 77: skipped.
set -u
veska=$1 rom_writer=$2 probe=$3

for tool in pulseaudio parec pactl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pulse_pid= veska_pid=
cleanup() {
  [ -n "$veska_pid" ] && kill "$veska_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/pulse.log" ] && tail -n 20 "$work/pulse.log"; exit 1; }

cp "$veska" "$work/veska" && "$rom_writer" "$work/veska.sys" || fail "cannot set up $work"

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

# The program on no display at all: the offscreen platform.
QT_QPA_PLATFORM=offscreen "$work/veska" >"$work/veska.log" 2>&1 &
veska_pid=$!

# The null sink starts with a latency of some 2 s; record once it is past.
sleep 3
kill -0 "$veska_pid" 2>/dev/null || fail "the program ended: $(cat "$work/veska.log")"
grep -q "Audio device opening failed" "$work/veska.log" && fail "the program found no sound device"
timeout 4 parec -d veska_test.monitor --format=u8 --rate=22050 --channels=1 --raw >"$work/recording.raw"
"$probe" sound "$work/recording.raw" || fail "recording"
echo "PASS"
