#!/usr/bin/env bash
# Emulated-to-wall time ratio of the headless runner with the busiest model (the 104 rules of
# bench/mixer_model.h, written by build/bench/model_tree) on each protocol built: ten emulated
# minutes each, in a copy of the bundled tree with all four radio chips fitted; the median of three
# runs, and the packets the protocol sent in them (none means it never transmitted).
set -euo pipefail
emu=$(realpath "$1")
tool=$(dirname "$emu")/bench/model_tree
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/filesystem" "$work/"
tree=$work/filesystem/voza7d-256
sed -i 's/^;enable-nrf24l01=.*/enable-nrf24l01=A15/' "$tree/hardware.ini"
emulated_ms=600000
printf 'wait %d\n' "$emulated_ms" >"$work/wait.script"
for p in ZARO DSM2 DSMX J6Pro Flysky AFHDS-2A Hubsan4 Frsky Frsky-V8 FrskyX Skyartec S-FHSS Corona V202 SymaX Bayang PPM; do
  "$tool" "$tree" "$p"
  packets=$("$emu" --headless --root "$work" --script "$work/wait.script" --rf-log /dev/stdout |
    grep -c -E ' (tx|PPM frame) ' || true)
  wall=$(for _ in 1 2 3; do
    s0=$(date +%s.%N)
    "$emu" --headless --root "$work" --script "$work/wait.script" >/dev/null
    s1=$(date +%s.%N)
    awk -v a="$s0" -v b="$s1" 'BEGIN { printf "%.4f\n", b - a }'
  done | sort -n | sed -n 2p)
  awk -v p="$p" -v w="$wall" -v e="$emulated_ms" -v n="$packets" 'BEGIN {
    printf "headless runner, 104 rules, %-9s %d s emulated in %.3f s wall: %6.0f times real time (%d packets)\n",
      p ":", e / 1000, w, e / 1000 / w, n }'
done
