#!/bin/sh
# Soak run: one hour of MO5 time (180,000 frames) unthrottled on the free
# ROM, with random key presses (letters, digits, Space, eff: the ROM echoes
# them, clicks the speaker and rubs out) and random mouse moves and clicks.
# Prints the speed and peak memory of every stretch of 18,000 frames, so a
# leak or a slowdown shows, and fails if any message was shown.
#   bench/soak.sh [FRAMES] [SEED]     (after scripts/build.sh)
set -eu
cd "$(dirname "$0")/.."
frames=${1:-180000}
seed=${2:-5}
events=$(awk -v frames="$frames" -v seed="$seed" 'BEGIN {
    srand(seed)
    split("A Z E R T Y U I O P Q S D F G H J K L M W X C V B N 1 2 3 4 5 6 7 8 9 0 Space eff", keys, " ")
    n = length(keys)
    for (f = 60; f < frames - 10; f += 40 + int(rand() * 80)) {
        printf " --press %d:%s:%d", f, keys[1 + int(rand() * n)], 2 + int(rand() * 6)
        printf " --mouse %d:%d,%d:%s", f + 1, int(rand() * 672), int(rand() * 432), (rand() < 0.5 ? "down" : "up")
    }
}')
log=$(mktemp /tmp/veska-soak-XXXXXX.log)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086
build/bin/veska-run --frames "$frames" --stats-every $((frames / 10)) --stats $events 2>"$log"
if [ -s "$log" ]; then
  echo "messages were shown:"
  cat "$log"
  exit 1
fi
echo "no message"
