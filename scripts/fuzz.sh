#!/bin/sh
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz/ and
# runs each for SECONDS (default 600) with JOBS processes at once (default
# 1), all on one corpus per target, build-fuzz/tests/fuzz/corpus-<target>,
# seeded from tests/fuzz/corpus/<target> and helped by the target's
# dictionary, tests/fuzz/<target>.dict, where it has one. Each target's
# executions (summed over its jobs) and coverage are printed at its end; an
# input that crashed, leaked, ran out of memory or took too long (60 s) is
# kept as build-fuzz/tests/fuzz/found-<target>/crash-* (or leak-, oom-,
# timeout-) and makes the script fail; one that took over 10 s is kept as
# slow-unit-* and named.
#   scripts/fuzz.sh [SECONDS [JOBS [TARGET...]]]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
targets=${*:-fuzz_cpu_flat fuzz_cpu_mo5 fuzz_tape fuzz_images fuzz_state fuzz_program fuzz_asm fuzz_debug_text}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVESKA_FUZZ=ON -DVESKA_WERROR=ON
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"
top=$PWD
failed=0
for target in $targets; do
  work=$top/build-fuzz/tests/fuzz
  corpus=$work/corpus-$target
  found=$work/found-$target
  logs=$work/logs-$target
  mkdir -p "$corpus" "$found" "$logs" "$work/tmp-$target"
  rm -f "$logs"/fuzz-*.log
  dict=
  [ -f "tests/fuzz/$target.dict" ] && dict=-dict=$top/tests/fuzz/$target.dict
  echo "== $target: $seconds s, $jobs jobs"
  # The jobs write their logs (fuzz-N.log) in the current directory.
  (cd "$logs" && TMPDIR=$work/tmp-$target ASAN_OPTIONS=detect_leaks=1 \
    "$top/build-fuzz/bin/$target" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
      -max_len=20481 -rss_limit_mb=2048 -timeout=60 -print_final_stats=1 $dict \
      -artifact_prefix="$found/" "$corpus" "$top/tests/fuzz/corpus/$target" >/dev/null 2>&1) || true
  executions=$(cat "$logs"/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ s += $1 } END { print s + 0 }')
  # The coverage of the corpus as it now stands, read once through.
  coverage=$(cd "$logs" && "$top/build-fuzz/bin/$target" -runs=0 $dict "$corpus" 2>&1 |
    sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/\1 edges, \2 features, \3 inputs/p' | tail -n 1)
  echo "   executions: $executions; corpus coverage: $coverage"
  # Slow units (over 10 s) are worth a look, not a failure.
  if ls "$found" | grep -q '^slow-unit-'; then
    echo "   slow: $(ls "$found" | grep '^slow-unit-' | tr '\n' ' ')"
  fi
  if ls "$found" | grep -qv '^slow-unit-'; then
    echo "   FOUND: $(ls "$found" | grep -v '^slow-unit-' | tr '\n' ' ')"
    failed=1
  fi
done
exit "$failed"
