#!/usr/bin/env bash
# Runs every benchmark of a Release build, then the whole-process measurements.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  (cd "$here/.." && QV_SOURCE_DIR="$(pwd)" "$b" --benchmark_min_time=0.2)
done
for s in "$here"/process/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s" .sh)"
  bash "$s" "$build/emu_voza7d"
done
