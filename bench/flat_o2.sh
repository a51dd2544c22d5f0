#!/bin/sh
# The core alone on bench/flat_program.asm, built with nothing but
# g++ -O2 -flto (no project flags): prints instructions per second.
#   bench/flat_o2.sh [MILLION_INSTRUCTIONS]     (after scripts/build.sh)
# FLAT_BENCH_SINGLE_STEPS=1 measures one execute_instruction call per
# instruction instead of the batch entry.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/veska-flat-XXXXXX)
trap 'rm -rf "$work"' EXIT
build/bin/veska-asm -o "$work/program.bin" bench/flat_program.asm
defines=""
if [ -n "${FLAT_BENCH_SINGLE_STEPS:-}" ]; then defines="-DFLAT_BENCH_SINGLE_STEPS"; fi
g++ -std=c++20 -O2 -flto $defines -Icore -o "$work/bench_flat" core/*.cpp bench/flat_benchmark.cpp
"$work/bench_flat" "$work/program.bin" "${1:-200}"
