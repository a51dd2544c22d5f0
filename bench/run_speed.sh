#!/bin/sh
# veska-run on the CPU-bound benchmark ROM, unthrottled: instructions per
# host second through the whole MO5 bus, and the peak resident memory.
# Then a long run of a program that meets an undefined opcode every frame:
# its messages go to stderr as they come, so the peak resident memory must
# stay under 10 MB whatever the number of frames.
#   bench/run_speed.sh [FRAMES] [ERROR_FRAMES]     (after scripts/build.sh)
set -eu
cd "$(dirname "$0")/.."
frames=${1:-20000}
error_frames=${2:-1000000}
work=$(mktemp -d /tmp/veska-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
build/bin/make_bench_rom "$work/bench.rom"
/usr/bin/time -f "peak_rss_kb=%M" build/bin/veska-run --rom "$work/bench.rom" --frames "$frames" --stats

# FCB $02 is undefined: the frame ends there with a message, and the next
# one branches back to it.
printf ' ORG $F000\nstart FCB $02\n BRA start\n ORG $FFFE\n FDB start\n' >"$work/error.asm"
build/bin/veska-asm --base 0xC000 --size 16384 "$work/error.asm" -o "$work/error.rom"
status=0
/usr/bin/time -o "$work/time" -f "%M" build/bin/veska-run --rom "$work/error.rom" --frames "$error_frames" \
    2>"$work/messages" || status=$?
peak=$(cat "$work/time" | tail -n 1)
messages=$(grep -c '^VESKA error: ' "$work/messages" || true)
echo "erroring run: frames=$error_frames messages=$messages exit_status=$status peak_rss_kb=$peak"
if [ "$status" -ne 3 ] || [ "$messages" -ne "$error_frames" ] || [ "$peak" -ge 10240 ]; then
    echo "erroring run: expected exit status 3, one message a frame and under 10240 kB" >&2
    exit 1
fi
