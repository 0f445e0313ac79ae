#!/usr/bin/env bash
# Whole-process figures of the window: CPU use while idle (nothing pressed, no protocol) over
# SECONDS, and resident memory. Runs the real window under Xvfb. IDLE_THREADS=1 adds a line per
# thread: its wakes (context switches) and its run time per wake, from the scheduler's own counts.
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
# One line per thread: id, nanoseconds run, context switches.
threads() {
  for t in /proc/$pid/task/*; do
    echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat") $(awk '/ctxt_switches/ {n += $2} END {print n}' "$t/status")"
  done
}
[ "${IDLE_THREADS:-0}" = 1 ] && threads >"$work/threads0"
t0=$(ticks); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks); s1=$(date +%s.%N)
[ "${IDLE_THREADS:-0}" = 1 ] && threads >"$work/threads1"
hz=$(getconf CLK_TCK)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
awk -v t=$((t1 - t0)) -v hz="$hz" -v a="$s0" -v b="$s1" -v rss="$rss" 'BEGIN {
  printf "window idle CPU: %.2f %% of one core over %.0f s; resident memory %.1f MiB\n", 100 * t / hz / (b - a), b - a, rss / 1024 }'
if [ "${IDLE_THREADS:-0}" = 1 ]; then
  join "$work/threads0" "$work/threads1" | awk -v s="$seconds" -v pid="$pid" '{
    w = $5 - $3; name = $1 == pid ? "firmware thread" : "thread " $1
    printf "  %s: %.1f wakes/s, %.1f us per wake, %.3f %% of one core\n", name, w / s,
      w ? ($4 - $2) / 1000 / w : 0, 100 * ($4 - $2) / 1e9 / s }'
fi
