#!/bin/sh
# veska-run on the CPU-bound benchmark ROM, unthrottled: instructions per
# host second through the whole MO5 bus, and the peak resident memory.
#   bench/run_speed.sh [FRAMES]     (after scripts/build.sh)
set -eu
cd "$(dirname "$0")/.."
frames=${1:-20000}
rom=$(mktemp /tmp/veska-bench-XXXXXX.rom)
trap 'rm -f "$rom"' EXIT
build/bin/make_bench_rom "$rom"
/usr/bin/time -f "peak_rss_kb=%M" build/bin/veska-run --rom "$rom" --frames "$frames" --stats
