#!/usr/bin/env bash
# Whole-process figures of the window: CPU use while idle (nothing pressed, no protocol) over
# SECONDS, and resident memory. Runs the real window under Xvfb.
set -euo pipefail
emu=$(realpath "$1")
seconds=${IDLE_SECONDS:-20}
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
. "$repo/tests/window/xvfb.sh"
start_xvfb "$work" || { echo "Xvfb did not start"; exit 1; }
# The window goes first (without its display it may already have ended: that is no failure), and
# both are waited for before their files go.
trap '{ if [ -n "${pid:-}" ]; then kill $pid; fi; kill $xvfb_pid; wait; rm -rf "$work"; } 2>/dev/null || true' EXIT
"$emu" --root "$repo" >/dev/null 2>&1 &
pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks); s1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
awk -v t=$((t1 - t0)) -v hz="$hz" -v a="$s0" -v b="$s1" -v rss="$rss" 'BEGIN {
  printf "window idle CPU: %.2f %% of one core over %.0f s; resident memory %.1f MiB\n", 100 * t / hz / (b - a), b - a, rss / 1024 }'
