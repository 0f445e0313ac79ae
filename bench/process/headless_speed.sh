#!/usr/bin/env bash
# Emulated-to-wall time ratio of the headless runner with the bundled tree: ten emulated minutes,
# where the start-up still weighs, and one emulated hour, which shows the steady speed.
set -euo pipefail
emu=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
for emulated_ms in 600000 3600000; do
  s0=$(date +%s.%N)
  printf 'wait %d\n' "$emulated_ms" | "$emu" --headless --root "$repo" >/dev/null
  s1=$(date +%s.%N)
  awk -v a="$s0" -v b="$s1" -v e="$emulated_ms" 'BEGIN {
    printf "headless runner: %d s emulated in %.3f s wall: %.0f times real time\n", e / 1000, b - a, e / 1000 / (b - a) }'
done
